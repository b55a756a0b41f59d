#include "components/controls/accessible_client_area.h"

#include "components/controls/client_area.h"
#include "components/controls/graphic_control.h"
#include "components/controls/win_control.h"
#include "components/core/guarded_call.h"
#include "components/core/object_ref.h"

namespace components {

namespace {

// What the client area inherits, handed out while no accessibility module is loaded.
AtkObject* (*inheritedGetAccessible)(GtkWidget*) = nullptr;
// The widget type whose accessible type the client area's accessible derives from.
GType accessibleBaseWidgetType = G_TYPE_INVALID;
// The class of the accessible type derived from, for chaining up.
AtkObjectClass* containerParentClass = nullptr;

// On a client area: its accessible. On that accessible: its button objects (a GPtrArray that
// holds a reference to each).
GQuark AccessibleQuark()
{
    return g_quark_from_static_string("client-area-accessible");
}

GQuark ButtonObjectsQuark()
{
    return g_quark_from_static_string("client-area-button-accessibles");
}

GtkWidget* AreaOf(AtkObject* container)
{
    return container ? gtk_accessible_get_widget(GTK_ACCESSIBLE(container)) : nullptr;
}

// The control that the area shows, while it is neither detached nor being destroyed: from then on
// its controls may be gone.
TWinControl* LiveHost(GtkWidget* area)
{
    if (!area)
        return nullptr;
    TWinControl* host = ClientAreaHost(area);
    return host && !host->Destroying() ? host : nullptr;
}

TGraphicControl* AsShownButton(TControl* control)
{
    TGraphicControl* graphic = control->AsGraphicControl();
    return graphic && graphic->IsPushButton() && graphic->Visible() ? graphic : nullptr;
}

int ButtonCount(const TWinControl& host)
{
    int count = 0;
    for (TControl* control : host.Controls())
        if (AsShownButton(control))
            ++count;
    return count;
}

TGraphicControl* NthButton(const TWinControl& host, int index)
{
    for (TControl* control : host.Controls())
        if (TGraphicControl* button = AsShownButton(control); button && index-- == 0)
            return button;
    return nullptr;
}

// The button's place among the shown buttons; -1 when it is not one of them (any more).
int ButtonIndex(const TWinControl& host, const TGraphicControl* button)
{
    int index = 0;
    for (TControl* control : host.Controls()) {
        if (TGraphicControl* shown = AsShownButton(control)) {
            if (shown == button)
                return index;
            ++index;
        }
    }
    return -1;
}

// ---- The object of one speed button ----

struct ButtonAccessible
{
    AtkObject object;
    // The client area's accessible; cleared when that goes.
    AtkObject* container;
    // Which button this object stands for. Only compared with the area's buttons, and used only
    // while it is one of them.
    TGraphicControl* button;
};

struct ButtonAccessibleClass
{
    AtkObjectClass parentClass;
};

void ButtonComponentInit(AtkComponentIface* iface);
void ButtonActionInit(AtkActionIface* iface);

// The type's boilerplate casts function pointers the C way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE_WITH_CODE(ButtonAccessible, button_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ButtonComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ButtonActionInit))
#pragma GCC diagnostic pop

ButtonAccessible* AsButtonAccessible(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_CAST(object, button_accessible_get_type(), ButtonAccessible);
}

// The button, while the form shows it; nullptr once the object is defunct.
TGraphicControl* LiveButton(ButtonAccessible* self)
{
    TWinControl* host = LiveHost(AreaOf(self->container));
    return host && ButtonIndex(*host, self->button) >= 0 ? self->button : nullptr;
}

void button_accessible_init(ButtonAccessible* self)
{
    self->container = nullptr;
    self->button = nullptr;
    self->object.role = ATK_ROLE_PUSH_BUTTON;
}

void ButtonAccessibleFinalize(GObject* object)
{
    ButtonAccessible* self = AsButtonAccessible(object);
    if (self->container)
        g_object_remove_weak_pointer(G_OBJECT(self->container),
                                     reinterpret_cast<gpointer*>(&self->container));
    G_OBJECT_CLASS(button_accessible_parent_class)->finalize(object);
}

const gchar* ButtonName(AtkObject* object)
{
    TGraphicControl* button = LiveButton(AsButtonAccessible(object));
    return button ? button->Caption().c_str() : nullptr;
}

AtkObject* ButtonParent(AtkObject* object)
{
    return AsButtonAccessible(object)->container;
}

gint ButtonIndexInParent(AtkObject* object)
{
    ButtonAccessible* self = AsButtonAccessible(object);
    TWinControl* host = LiveHost(AreaOf(self->container));
    const int index = host ? ButtonIndex(*host, self->button) : -1;
    if (index < 0)
        return -1;
    // The buttons follow the area's widget children.
    return containerParentClass->get_n_children(self->container) + index;
}

AtkStateSet* ButtonStates(AtkObject* object)
{
    AtkStateSet* states = ATK_OBJECT_CLASS(button_accessible_parent_class)->ref_state_set(object);
    ButtonAccessible* self = AsButtonAccessible(object);
    TGraphicControl* button = LiveButton(self);
    if (!button) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    // Never focusable: the buttons take no keyboard focus.
    if (button->Enabled()) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(AreaOf(self->container)))
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
}

void button_accessible_class_init(ButtonAccessibleClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = ButtonAccessibleFinalize;
    AtkObjectClass* objectClass = ATK_OBJECT_CLASS(klass);
    objectClass->get_name = GuardedClassFunction<ButtonName, nullptr>;
    objectClass->get_parent = ButtonParent;
    objectClass->get_index_in_parent = GuardedClassFunction<ButtonIndexInParent, -1>;
    objectClass->ref_state_set = GuardedClassFunction<ButtonStates, nullptr>;
}

// The button's rectangle in the coordinates asked for; all -1 while it has none.
void ButtonExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                   AtkCoordType coordType)
{
    *x = *y = *width = *height = -1;
    ButtonAccessible* self = AsButtonAccessible(component);
    TGraphicControl* button = LiveButton(self);
    GtkWidget* area = AreaOf(self->container);
    if (!button || !gtk_widget_get_realized(area))
        return;
    // The button's bounds are in the area's window, which is where the area's own accessible
    // (the parent) places itself.
    int originX = 0;
    int originY = 0;
    GdkWindow* window = gtk_widget_get_window(area);
    if (coordType == ATK_XY_SCREEN) {
        gdk_window_get_origin(window, &originX, &originY);
    } else if (coordType == ATK_XY_WINDOW) {
        // Offsets within the toplevel, known here: no two questions to the X server that the
        // window manager could move the window between.
        GdkWindow* toplevel = gdk_window_get_toplevel(window);
        for (GdkWindow* inner = window; inner && inner != toplevel;
             inner = gdk_window_get_parent(inner)) {
            int offsetX = 0;
            int offsetY = 0;
            gdk_window_get_position(inner, &offsetX, &offsetY);
            originX += offsetX;
            originY += offsetY;
        }
    }
    const TRect& bounds = button->BoundsRect();
    *x = originX + bounds.left;
    *y = originY + bounds.top;
    *width = bounds.width;
    *height = bounds.height;
}

gboolean ButtonContains(AtkComponent* component, gint x, gint y, AtkCoordType coordType)
{
    gint left, top, width, height;
    ButtonExtents(component, &left, &top, &width, &height, coordType);
    return width > 0 && height > 0 && x >= left && y >= top && x < left + width && y < top + height;
}

AtkLayer ButtonLayer(AtkComponent*)
{
    return ATK_LAYER_WIDGET;
}

void ButtonComponentInit(AtkComponentIface* iface)
{
    iface->get_extents = GuardedClassFunction<ButtonExtents>;
    iface->contains = GuardedClassFunction<ButtonContains, FALSE>;
    iface->get_layer = ButtonLayer;
}

constexpr const char* kClickAction = "click";

gboolean RunClick(gpointer data)
{
    if (TGraphicControl* button = LiveButton(AsButtonAccessible(data)))
        button->Click();
    return G_SOURCE_REMOVE;
}

gboolean ButtonDoAction(AtkAction* action, gint index)
{
    TGraphicControl* button = LiveButton(AsButtonAccessible(action));
    if (index != 0 || !button || !button->Enabled())
        return FALSE;
    // The assistive tool gets its reply first; the click runs from the event loop, where a
    // failure it raises is reported like any other.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, GuardedClassFunction<RunClick, G_SOURCE_REMOVE>,
                    g_object_ref(action), g_object_unref);
    return TRUE;
}

gint ButtonActionCount(AtkAction*)
{
    return 1;
}

const gchar* ButtonActionName(AtkAction*, gint index)
{
    return index == 0 ? kClickAction : nullptr;
}

void ButtonActionInit(AtkActionIface* iface)
{
    iface->do_action = GuardedClassFunction<ButtonDoAction, FALSE>;
    iface->get_n_actions = ButtonActionCount;
    iface->get_name = ButtonActionName;
    iface->get_localized_name = ButtonActionName;
}

// ---- The client area's accessible ----

GPtrArray* ButtonObjects(AtkObject* container)
{
    return static_cast<GPtrArray*>(g_object_get_qdata(G_OBJECT(container), ButtonObjectsQuark()));
}

AtkObject* ButtonObjectFor(AtkObject* container, TGraphicControl* button)
{
    GPtrArray* objects = ButtonObjects(container);
    for (guint i = 0; i < objects->len; ++i)
        if (AsButtonAccessible(g_ptr_array_index(objects, i))->button == button)
            return ATK_OBJECT(g_ptr_array_index(objects, i));
    auto* self = AsButtonAccessible(g_object_new(button_accessible_get_type(), nullptr));
    self->button = button;
    self->container = container;
    g_object_add_weak_pointer(G_OBJECT(container), reinterpret_cast<gpointer*>(&self->container));
    g_ptr_array_add(objects, self);
    return ATK_OBJECT(self);
}

gint ContainerChildCount(AtkObject* container)
{
    const gint widgets = containerParentClass->get_n_children(container);
    TWinControl* host = LiveHost(AreaOf(container));
    return widgets + (host ? ButtonCount(*host) : 0);
}

AtkObject* ContainerRefChild(AtkObject* container, gint index)
{
    const gint widgets = containerParentClass->get_n_children(container);
    if (index < widgets)
        return containerParentClass->ref_child(container, index);
    TWinControl* host = LiveHost(AreaOf(container));
    TGraphicControl* button = host ? NthButton(*host, index - widgets) : nullptr;
    return button ? ATK_OBJECT(g_object_ref(ButtonObjectFor(container, button))) : nullptr;
}

// The area is going with its form: the button objects become defunct and are let go; a tool
// that still holds one gets a defunct object.
void AreaDestroyed(GtkWidget*, gpointer data)
{
    GPtrArray* objects = ButtonObjects(ATK_OBJECT(data));
    while (objects->len > 0) {
        // The array's reference, now ours.
        const auto object = TObjectRef<AtkObject>::TakeOver(
            ATK_OBJECT(g_ptr_array_steal_index(objects, objects->len - 1)));
        atk_object_notify_state_change(object.Get(), ATK_STATE_DEFUNCT, TRUE);
    }
}

void ReleaseButtonObjects(gpointer objects)
{
    g_ptr_array_unref(static_cast<GPtrArray*>(objects));
}

void ContainerInitialize(AtkObject* container, gpointer widget)
{
    containerParentClass->initialize(container, widget);
    g_object_set_qdata_full(G_OBJECT(container), ButtonObjectsQuark(),
                            g_ptr_array_new_with_free_func(g_object_unref),
                            GuardedClassFunction<ReleaseButtonObjects>);
    g_signal_connect_object(widget, "destroy", G_CALLBACK(GuardedClassFunction<AreaDestroyed>),
                            container, GConnectFlags(0));
}

void ContainerAccessibleClassInit(gpointer klass, gpointer)
{
    containerParentClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    AtkObjectClass* objectClass = ATK_OBJECT_CLASS(klass);
    objectClass->initialize = GuardedClassFunction<ContainerInitialize>;
    objectClass->get_n_children = GuardedClassFunction<ContainerChildCount, 0>;
    objectClass->ref_child = GuardedClassFunction<ContainerRefChild, nullptr>;
}

// The accessible type for client areas, derived from the one the loaded accessibility module
// gives containers; G_TYPE_INVALID when no module is loaded (the registry then makes inert
// objects). Modules load when the toolkit starts, before anything asks for an accessible.
GType ContainerAccessibleType()
{
    static const GType type = [] {
        AtkObjectFactory* factory =
            atk_registry_get_factory(atk_get_default_registry(), accessibleBaseWidgetType);
        const GType base =
            factory ? atk_object_factory_get_accessible_type(factory) : G_TYPE_INVALID;
        if (!g_type_is_a(base, GTK_TYPE_ACCESSIBLE))
            return G_TYPE_INVALID;
        GTypeQuery query;
        g_type_query(base, &query);
        GTypeInfo info{};
        info.class_size = static_cast<guint16>(query.class_size);
        info.class_init = ContainerAccessibleClassInit;
        info.instance_size = static_cast<guint16>(query.instance_size);
        return g_type_register_static(base, "ClientAreaAccessible", &info, GTypeFlags(0));
    }();
    return type;
}

AtkObject* ClientAreaGetAccessible(GtkWidget* widget)
{
    const GType type = ContainerAccessibleType();
    if (type == G_TYPE_INVALID)
        return inheritedGetAccessible(widget);
    if (auto* made =
            static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), AccessibleQuark())))
        return made;
    AtkObject* accessible = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_initialize(accessible, widget);
    g_object_set_qdata_full(G_OBJECT(widget), AccessibleQuark(), accessible, g_object_unref);
    return accessible;
}

} // namespace

void InstallClientAreaAccessible(GtkWidgetClass* widgetClass)
{
    inheritedGetAccessible = widgetClass->get_accessible;
    accessibleBaseWidgetType = g_type_parent(G_TYPE_FROM_CLASS(widgetClass));
    widgetClass->get_accessible = GuardedClassFunction<ClientAreaGetAccessible, nullptr>;
}

} // namespace components
