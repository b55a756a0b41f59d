#include "components/controls/client_area.h"

#include "components/controls/accessible_client_area.h"
#include "components/controls/win_control.h"
#include "components/core/guarded_call.h"

namespace {

struct ClientArea
{
    GtkContainer container;
    GList* children;
    TWinControl* host;
};

struct ClientAreaClass
{
    GtkContainerClass parentClass;
};

// The type's boilerplate casts function pointers the C way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(ClientArea, client_area, GTK_TYPE_CONTAINER)
#pragma GCC diagnostic pop

ClientArea* AsClientArea(gpointer widget)
{
    return G_TYPE_CHECK_INSTANCE_CAST(widget, client_area_get_type(), ClientArea);
}

void client_area_init(ClientArea* area)
{
    gtk_widget_set_has_window(GTK_WIDGET(area), TRUE);
    area->children = nullptr;
    area->host = nullptr;
}

void Realize(GtkWidget* widget)
{
    gtk_widget_set_realized(widget, TRUE);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.colormap = gtk_widget_get_colormap(widget);
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL | GDK_WA_COLORMAP);
    gtk_widget_set_window(widget, window);
    gdk_window_set_user_data(window, widget);
    widget->style = gtk_style_attach(widget->style, window);
    gtk_style_set_background(widget->style, window, GTK_STATE_NORMAL);
}

void SizeRequest(GtkWidget* widget, GtkRequisition* requisition)
{
    // Children still compute their requests: some use them when they are allocated.
    for (GList* item = AsClientArea(widget)->children; item; item = item->next) {
        GtkRequisition ignored;
        gtk_widget_size_request(GTK_WIDGET(item->data), &ignored);
    }
    requisition->width = 0;
    requisition->height = 0;
}

void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                               allocation->width, allocation->height);
    if (TWinControl* host = AsClientArea(widget)->host; host && !host->Destroying()) {
        const TSize client{allocation->width, allocation->height};
        host->LayoutControls(client);
    }
}

void Add(GtkContainer* container, GtkWidget* child)
{
    ClientArea* area = AsClientArea(container);
    area->children = g_list_append(area->children, child);
    gtk_widget_set_parent(child, GTK_WIDGET(container));
}

void Remove(GtkContainer* container, GtkWidget* child)
{
    ClientArea* area = AsClientArea(container);
    GList* item = g_list_find(area->children, child);
    if (!item)
        return;
    const bool wasVisible = gtk_widget_get_visible(child);
    gtk_widget_unparent(child);
    area->children = g_list_delete_link(area->children, item);
    if (wasVisible)
        gtk_widget_queue_resize(GTK_WIDGET(container));
}

void Forall(GtkContainer* container, gboolean /*includeInternals*/, GtkCallback callback,
            gpointer data)
{
    // The callback may remove the child it is given.
    GList* item = AsClientArea(container)->children;
    while (item) {
        GtkWidget* child = GTK_WIDGET(item->data);
        item = item->next;
        callback(child, data);
    }
}

void client_area_class_init(ClientAreaClass* klass)
{
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    // Each class function the toolkit calls runs through the guard.
    widgetClass->realize = GuardedClassFunction<Realize>;
    widgetClass->size_request = GuardedClassFunction<SizeRequest>;
    widgetClass->size_allocate = GuardedClassFunction<SizeAllocate>;
    GtkContainerClass* containerClass = GTK_CONTAINER_CLASS(klass);
    containerClass->add = GuardedClassFunction<Add>;
    containerClass->remove = GuardedClassFunction<Remove>;
    containerClass->forall = GuardedClassFunction<Forall>;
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
