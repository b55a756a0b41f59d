/*
 * Passes a windowless control's repaint requests to its parent as areas to invalidate; without a
 * parent, nothing happens.
 */
#include "components/controls/graphic_control.h"

#include "components/controls/win_control.h"

namespace components {

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

void TGraphicControl::Invalidate()
{
    if (Parent())
        Parent()->InvalidateArea(BoundsRect());
}

void TGraphicControl::BoundsChanged(const TRect& previous)
{
    if (!Parent())
        return;
    // The old place needs repainting too, or a moved control's picture could stay there.
    Parent()->InvalidateArea(previous);
    Parent()->InvalidateArea(BoundsRect());
}

} // namespace components
