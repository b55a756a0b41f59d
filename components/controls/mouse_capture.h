// Which control, if any, holds the mouse: while one does, no other control lights up under the
// pointer.
#pragma once

namespace components {

class TControl;

TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// Releases the capture if `control` holds it (also used when a control is destroyed).
void ReleaseCapture(TControl* control);

} // namespace components
