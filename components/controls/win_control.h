// Controls with a toolkit widget of their own, which can hold other controls and take the
// keyboard focus.
#pragma once

#include "components/controls/control.h"
#include "components/controls/key_codes.h"
#include "components/core/events.h"

#include <gtk/gtk.h>

#include <vector>

namespace components {

class TWinControl : public TControl
{
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    const char* ClassName() const override { return "TWinControl"; }
    const TPropertyTable& Properties() const override;
    bool AdoptChild(TComponent& child) override;

    // The widget; created with its children's widgets by HandleNeeded.
    GtkWidget* Handle() const { return widget_; }
    void HandleNeeded();

    // Child controls in the order they were placed here.
    const std::vector<TControl*>& Controls() const { return controls_; }
    int TabOrder() const { return tabOrder_; }
    bool TabStop() const { return tabStop_; }
    bool CanFocus() const override { return tabStop_ && Visible() && Enabled(); }
    TWinControl* AsWinControl() override { return this; }
    void SetFocus();

    // Gives every child control its rectangle for a client area of the given size, by the
    // anchoring rule, and the child widgets their allocations.
    void LayoutControls(TSize client);
    // Paints the graphic controls that intersect the exposed area of the client area.
    void PaintControls(GdkEventExpose* event);
    // Lets the visible graphic controls, here and in windowed children, prepare their paint.
    void PrepareControlsToPaint();
    void InvalidateArea(const TRect& area);

    TKeyEvent OnKeyDown;

protected:
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
    // Makes the widget (still unrealised). The component adopts it (TComponent's toolkit object).
    virtual GtkWidget* CreateWidget() = 0;
    // Where the widgets of child controls go; nullptr when this control holds none.
    virtual GtkWidget* ClientContainer() { return nullptr; }
    // The widget that receives this control's keys.
    virtual GtkWidget* KeyWidget() { return widget_; }
    // The client size the description's rectangles of the children refer to.
    virtual TSize DesignedClientSize() const;
    // Called once the widget and the children's widgets exist.
    virtual void HandleCreated() {}
    // Runs the key-down event; returns true when the key was consumed.
    virtual bool DoKeyDown(TWord& key, TShiftState shift);

    // A child control left this control (it was removed or is being destroyed).
    virtual void ControlRemoved(TControl& /*control*/) {}

private:
    friend class TControl;
    void InsertControl(TControl& control);
    void RemoveControl(TControl& control);

    gboolean KeyPressed(GdkEventKey* event);
    gboolean KeyReleased(GdkEventKey* event);
    gboolean KeyFocusLeft(GdkEventFocus* event);

    // Owned by the component (AdoptToolkitObject).
    GtkWidget* widget_ = nullptr;
    std::vector<TControl*> controls_;
    int tabOrder_ = -1;
    bool tabStop_ = false;
};

} // namespace components
