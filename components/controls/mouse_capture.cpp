/*
 * Keeps the mouse capture as one pointer in the shared controls state; a release by a control that
 * isn't the holder changes nothing.
 */
#include "components/controls/mouse_capture.h"

#include "components/controls/controls_state.h"

namespace components {

TControl* GetCaptureControl()
{
    return ControlsState().captureControl;
}

void SetCaptureControl(TControl* control)
{
    ControlsState().captureControl = control;
}

void ReleaseCapture(TControl* control)
{
    TControlsState& state = ControlsState();
    if (state.captureControl == control)
        state.captureControl = nullptr;
}

} // namespace components
