// Rectangles and the anchoring rule that moves a control when its parent's client area resizes.
#pragma once

#include "components/core/set.h"

#include <cstdint>

namespace components {

struct TPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool Contains(int x, int y) const
    {
        return x >= left && x < Right() && y >= top && y < Bottom();
    }
    bool operator==(const TRect&) const = default;
};

struct TSize
{
    int width = 0;
    int height = 0;
    bool operator==(const TSize&) const = default;
};

enum TAnchorKind
{
    akLeft,
    akTop,
    akRight,
    akBottom
};
using TAnchors = TSet<TAnchorKind>;

// a * b / c, with the product formed exactly in 64 bits and the quotient rounded to the nearest
// integer, halves away from zero.
std::int64_t MulDivRounded(std::int64_t a, std::int64_t b, std::int64_t c);

// The rectangle of a control whose designed rectangle lies in a client area of designed size
// `designedClient`, once that client area has size `client`. Always computed from the designed
// rectangle, so sizing back restores it exactly.
TRect AnchoredRect(const TRect& designed, TAnchors anchors, TSize designedClient, TSize client);

} // namespace components
