/*
 * Keeps one program-wide pointer to the capturing control, without owning it; a release by any
 * other control changes nothing.
 */
#include "components/controls/mouse_capture.h"

namespace components {

namespace {
TControl* captureControl = nullptr;
}

TControl* GetCaptureControl()
{
    return captureControl;
}

void SetCaptureControl(TControl* control)
{
    captureControl = control;
}

void ReleaseCapture(TControl* control)
{
    if (captureControl == control)
        captureControl = nullptr;
}

} // namespace components
