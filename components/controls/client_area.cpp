#include "components/controls/client_area.h"

#include "components/controls/accessible_client_area.h"
#include "components/controls/win_control.h"
#include "components/core/guarded_call.h"

namespace components {

namespace {

struct ClientArea
{
    GtkFixed fixed;
    TWinControl* host;
};

struct ClientAreaClass
{
    GtkFixedClass parentClass;
};

// The type's boilerplate casts function pointers the C way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(ClientArea, client_area, GTK_TYPE_FIXED)
#pragma GCC diagnostic pop

ClientArea* AsClientArea(gpointer widget)
{
    return G_TYPE_CHECK_INSTANCE_CAST(widget, client_area_get_type(), ClientArea);
}

void client_area_init(ClientArea* area)
{
    // A window of its own, which the graphic controls are painted on and take their input from.
    gtk_widget_set_has_window(GTK_WIDGET(area), TRUE);
    area->host = nullptr;
}

void SizeRequest(GtkWidget* widget, GtkRequisition* requisition)
{
    // The children still compute their requests (some use them when they are allocated); the
    // area asks for nothing.
    GTK_WIDGET_CLASS(client_area_parent_class)->size_request(widget, requisition);
    requisition->width = 0;
    requisition->height = 0;
}

void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation)
{
    // The fixed container's own allocation would place the children at their requested sizes;
    // the host places them instead.
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                               allocation->width, allocation->height);
    if (TWinControl* host = AsClientArea(widget)->host; host && !host->Destroying()) {
        const TSize client{allocation->width, allocation->height};
        host->LayoutControls(client);
    }
}

void client_area_class_init(ClientAreaClass* klass)
{
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    // Each class function the toolkit calls runs through the guard.
    widgetClass->size_request = GuardedClassFunction<SizeRequest>;
    widgetClass->size_allocate = GuardedClassFunction<SizeAllocate>;
    InstallClientAreaAccessible(widgetClass);
}

} // namespace

GtkWidget* ClientAreaNew(TWinControl* host)
{
    auto* area = static_cast<ClientArea*>(g_object_new(client_area_get_type(), nullptr));
    area->host = host;
    return GTK_WIDGET(area);
}

void ClientAreaDetach(GtkWidget* clientArea)
{
    AsClientArea(clientArea)->host = nullptr;
}

TWinControl* ClientAreaHost(GtkWidget* clientArea)
{
    return AsClientArea(clientArea)->host;
}

} // namespace components
