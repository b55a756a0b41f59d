/*
 * Works out where a control lies after its parent's client area changes size. AnchoredRect runs
 * the same rule once per axis, left and right for the horizontal one, top and bottom for the
 * vertical, and puts the two spans together as a rectangle.
 */
#include "components/core/geometry.h"

#include <cmath>

namespace components {

std::int64_t MulDivRounded(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // The product is formed in integers before the division, so a * b itself must fit in 64 bits.
    const long double quotient = static_cast<long double>(a * b) / static_cast<long double>(c);
    return static_cast<std::int64_t>(std::round(quotient));
}

namespace {

struct Span
{
    int start;
    int size;
};

// One axis of the anchoring rule: `start`/`end` anchored to the near/far side of the client.
Span AnchorAxis(int designedStart, int designedSize, bool nearAnchored, bool farAnchored,
                int designedClient, int client)
{
    const int designedEnd = designedStart + designedSize;
    Span span{designedStart, designedSize};
    if (nearAnchored && farAnchored) {
        // Both margins stay and the size takes up the change: start 10, size 80 in a client of 100
        // leaves 10 at the far side, so a client of 150 gives 150 - 10 - 10 = 130.
        span.size = client - (designedClient - designedEnd) - designedStart;
    } else if (farAnchored) {
        span.start = client - (designedClient - designedEnd) - designedSize;
    } else if (!nearAnchored && designedClient > 0) {
        // Neither side: the centre keeps its fraction of the client size.
        const int centre = (designedStart + designedEnd) / 2;
        // With the same numbers the centre 50 moves to 150 * 50 / 100 = 75, and the start to 75 -
        // 40 = 35. The test above keeps the divisor positive.
        span.start =
            static_cast<int>(MulDivRounded(client, centre, designedClient)) - designedSize / 2;
    }
    // A client smaller than the two kept margins would give a negative size.
    if (span.size < 0)
        span.size = 0;
    return span;
}

} // namespace

TRect AnchoredRect(const TRect& designed, TAnchors anchors, TSize designedClient, TSize client)
{
    const Span horizontal =
        AnchorAxis(designed.left, designed.width, anchors.Contains(akLeft),
                   anchors.Contains(akRight), designedClient.width, client.width);
    const Span vertical =
        AnchorAxis(designed.top, designed.height, anchors.Contains(akTop),
                   anchors.Contains(akBottom), designedClient.height, client.height);
    return {horizontal.start, vertical.start, horizontal.size, vertical.size};
}

} // namespace components
