// Where a popup menu opens on the monitor that holds its opening point.
#pragma once

#include "components/core/geometry.h"

namespace components {

// The top-left corner of a popup menu of `size` asked for at `point` on a monitor with the area
// `monitor` (screen coordinates). The menu starts at the point and lies wholly on the monitor:
// where it would reach below the monitor's bottom it moves up until its bottom is there, and where
// it would reach past the right edge it moves left until its right edge is there; it never moves
// above the monitor's top or left of its left edge, so a menu larger than the monitor starts at
// the monitor's corner. A point off the monitor (one that holds no monitor, given the nearest)
// gives a menu on the monitor's nearest part.
TPoint PopupOrigin(TPoint point, TSize size, const TRect& monitor);

} // namespace components
