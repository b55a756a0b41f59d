#include "components/controls/win_control.h"

#include "components/controls/graphic_control.h"
#include "components/controls/keyboard.h"
#include "components/core/guarded_call.h"
#include "components/streaming/component_signals.h"
#include "components/streaming/description_reader.h"

#include <algorithm>

namespace components {

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// The loop runs over a copy of the list, because a child leaving its parent is erased from
// controls_ by RemoveControl, which would break an iteration over the list itself.
TWinControl::~TWinControl()
{
    // No callback reaches this control from here on; its connections are cut, and then its
    // widget destroyed, by the component's own destructor.
    MarkDestroying();
    // Children that outlive us (owned elsewhere) lose their parent.
    for (TControl* control : std::vector<TControl*>(controls_))
        control->SetParent(nullptr);
}

const TPropertyTable& TWinControl::Properties() const
{
    static const TPropertyTableOf<TWinControl> table(
        &TControl::Properties(),
        {
            {"TabOrder",
             [](TWinControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.tabOrder_ = reader.Integer(value, -1, 32767);
             }},
            {"TabStop",
             [](TWinControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.tabStop_ = reader.Boolean(value);
             }},
            {"OnKeyDown",
             [](TWinControl& control, const TDescriptionValue& value, TDescriptionReader& reader) {
                 control.OnKeyDown = reader.Handler<TKeyEvent>(value);
             }},
        });
    return table;
}

bool TWinControl::AdoptChild(TComponent& child)
{
    // One of the controls' two type tests, both on the component tree (the other: a popup menu
    // holds items only): the reader hands any component to its holder, and the layer that makes
    // components knows no control.
    if (auto* control = dynamic_cast<TControl*>(&child)) {
        control->SetParent(this);
        return true;
    }
    // Components without a place of their own (image lists, menus) sit in any window's body.
    return !child.NeedsHolder();
}

void TWinControl::InsertControl(TControl& control)
{
    controls_.push_back(&control);
}

// The pointer is erased first, so ControlRemoved sees a list that no longer holds the control.
void TWinControl::RemoveControl(TControl& control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
    ControlRemoved(control);
}

// Does its work once: a later call returns at the first test and does not visit children added
// since. A child's whole subtree is finished, its HandleCreated included, before the child enters
// this control's container.
void TWinControl::HandleNeeded()
{
    if (widget_)
        return;
    widget_ = CreateWidget();
    AdoptToolkitObject(widget_);
    // Asked for only now, since the default KeyWidget returns widget_, which was null until
    // CreateWidget ran.
    GtkWidget* keys = KeyWidget();
    ConnectSignal<&TWinControl::KeyPressed, FALSE>(keys, "key-press-event", this);
    ConnectSignal<&TWinControl::KeyReleased, FALSE>(keys, "key-release-event", this);
    ConnectSignal<&TWinControl::KeyFocusLeft, FALSE>(keys, "focus-out-event", this);
    GtkWidget* container = ClientContainer();
    for (TControl* control : controls_) {
        TWinControl* child = control->AsWinControl();
        if (!child)
            continue;
        child->HandleNeeded();
        if (container)
            gtk_container_add(GTK_CONTAINER(container), child->Handle());
        if (child->Visible())
            gtk_widget_show(child->Handle());
    }
    HandleCreated();
}

void TWinControl::SetFocus()
{
    if (GtkWidget* keys = KeyWidget())
        gtk_widget_grab_focus(keys);
}

TSize TWinControl::DesignedClientSize() const
{
    return {DesignedBounds().width, DesignedBounds().height};
}

void TWinControl::LayoutControls(TSize client)
{
    const TSize designed = DesignedClientSize();
    GtkWidget* container = ClientContainer();
    GtkAllocation origin{0, 0, 0, 0};
    // A container without a window of its own places its children in its parent's coordinates.
    if (container && !gtk_widget_get_has_window(container))
        gtk_widget_get_allocation(container, &origin);
    for (TControl* control : controls_) {
        // Computed from the designed rectangle, not the current one, so repeated resizing cannot
        // add up rounding errors.
        const TRect rect =
            AnchoredRect(control->DesignedBounds(), control->Anchors(), designed, client);
        control->SetBounds(rect);
        if (TWinControl* child = control->AsWinControl(); child && child->Handle()) {
            // With a windowless container allocated at (10, 20), a child whose rectangle starts at
            // (5, 6) is allocated at (15, 26), while its own bounds stay (5, 6).
            GtkAllocation allocation{origin.x + rect.left, origin.y + rect.top, rect.width,
                                     rect.height};
            gtk_widget_size_allocate(child->Handle(), &allocation);
        }
    }
}

void TWinControl::PaintControls(GdkEventExpose* event)
{
    GtkWidget* container = ClientContainer();
    for (TControl* control : controls_) {
        TGraphicControl* graphic = control->AsGraphicControl();
        if (!graphic || !graphic->Visible())
            continue;
        const TRect& bounds = graphic->BoundsRect();
        GdkRectangle rect{bounds.left, bounds.top, bounds.width, bounds.height};
        GdkRectangle area;
        // An exposed area of 50 by 50 at (0, 0) and a control of 30 by 20 at (40, 10) give an area
        // of 10 by 20 at (40, 10).
        if (gdk_rectangle_intersect(&event->area, &rect, &area))
            graphic->Paint(container, area);
    }
}

void TWinControl::PrepareControlsToPaint()
{
    GtkWidget* container = ClientContainer();
    for (TControl* control : controls_) {
        // A hidden windowed child is skipped together with everything inside it.
        if (!control->Visible())
            continue;
        if (TGraphicControl* graphic = control->AsGraphicControl())
            graphic->PrepareToPaint(container);
        else if (TWinControl* windowed = control->AsWinControl())
            windowed->PrepareControlsToPaint();
    }
}

void TWinControl::InvalidateArea(const TRect& area)
{
    GtkWidget* container = ClientContainer();
    // Before realisation there is no GDK window to invalidate.
    if (!container || !gtk_widget_get_realized(container))
        return;
    GdkRectangle rect{area.left, area.top, area.width, area.height};
    gdk_window_invalidate_rect(gtk_widget_get_window(container), &rect, FALSE);
}

bool TWinControl::DoKeyDown(TWord& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    // KeyPressed passes a non-zero key, so zero here means that it was cleared on the way to mark
    // it as consumed.
    return key == 0;
}

gboolean TWinControl::KeyPressed(GdkEventKey* event)
{
    // Noted before the translation, so that keys without a virtual key code are seen too.
    NoteKeyEvent(*event);
    TWord key = VirtualKeyOf(event->keyval);
    // Such a key is left to GTK, and OnKeyDown does not hear of it.
    if (key == 0)
        return FALSE;
    return DoKeyDown(key, ShiftStateOf(*event)) ? TRUE : FALSE;
}

gboolean TWinControl::KeyReleased(GdkEventKey* event)
{
    NoteKeyEvent(*event);
    return FALSE;
}

gboolean TWinControl::KeyFocusLeft(GdkEventFocus* /*event*/)
{
    NoteKeyFocusLeft();
    return FALSE;
}

} // namespace components
