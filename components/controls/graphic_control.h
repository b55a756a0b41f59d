// Controls without a window of their own: painted on their parent's client area, which hands
// them the mouse input that falls on them.
#pragma once

#include "components/controls/control.h"

#include <gtk/gtk.h>

namespace components {

class TGraphicControl : public TControl
{
public:
    explicit TGraphicControl(TComponent* owner);

    const char* ClassName() const override { return "TGraphicControl"; }
    TGraphicControl* AsGraphicControl() override { return this; }

    // Paints the control on its parent's client area; `widget` is the client area, whose window
    // coordinates the control's bounds are in.
    virtual void Paint(GtkWidget* widget, const GdkRectangle& area) = 0;
    // Makes ahead of time what painting needs (pictures, measured text and its fonts), so that
    // the first paint only draws. Called once the form is shown, before its first paint.
    virtual void PrepareToPaint(GtkWidget* /*widget*/) {}
    // Asks for a repaint of the whole control.
    void Invalidate();

    // Mouse input, in the control's own coordinates. The control under a press keeps receiving
    // moves and the release until the button goes up.
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseDown(guint /*button*/, int /*x*/, int /*y*/) {}
    virtual void MouseMove(int /*x*/, int /*y*/) {}
    virtual void MouseUp(guint /*button*/, int /*x*/, int /*y*/) {}
    // The press ended without a release of its own (the grab went elsewhere).
    virtual void MouseCaptureLost() {}

    // Whether the control acts as a push button: assistive tools then see it as one, with a
    // "click" action that runs Click.
    virtual bool IsPushButton() const { return false; }
    // What a click on the control does.
    virtual void Click() {}

protected:
    void BoundsChanged(const TRect& previous) override;
};

} // namespace components
