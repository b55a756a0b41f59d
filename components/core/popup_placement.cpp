#include "components/core/popup_placement.h"

#include <algorithm>

namespace components {

namespace {

// One axis: from `start`, kept within [low, high - extent] but never before low.
int KeepWithin(int start, int extent, int low, int high)
{
    return std::max(low, std::min(start, high - extent));
}

} // namespace

TPoint PopupOrigin(TPoint point, TSize size, const TRect& monitor)
{
    return {KeepWithin(point.x, size.width, monitor.left, monitor.Right()),
            KeepWithin(point.y, size.height, monitor.top, monitor.Bottom())};
}

} // namespace components
