// The anchoring rule: rectangles computed from the designed ones for any client size.
#include "components/core/geometry.h"

#include "../common/main_window_layout.h"

#include <gtest/gtest.h>

#include <string>

using namespace components;

namespace {

// Checks the rounding division and the anchoring rule built around a designed client of 699 by
// 185. The same control table runs through several tests: against the expected places of the main
// window layout, at the designed size itself, for overlaps as the height shrinks, and over a long
// sweep of sizes. The sweep does not compare with stored rectangles but lets
// ExpectAxisFollowsItsAnchors test each axis for the distances its anchors promise.
constexpr TSize kDesignedClient{699, 185};

TEST(MulDivRounded, RoundsHalvesAwayFromZero)
{
    struct Case
    {
        std::int64_t a, b, c, expected;
    };
    // 47 * 170 / 185 is 43.19 and gives 43, while 3 / 2 gives 2 and -3 / 2 gives -2, so halves
    // move away from zero on both sides. The last case has a product of 6e18, which needs 64 bits,
    // and a result that does not fit in 32.
    for (const Case& c : {Case{47, 170, 185, 43}, Case{1, 1, 2, 1}, Case{3, 1, 2, 2},
                          Case{-1, 1, 2, -1}, Case{-3, 1, 2, -2}, Case{5, 1, 10, 1},
                          Case{4, 1, 10, 0}, Case{2000000000, 3000000000, 1000000000, 6000000000}})
        EXPECT_EQ(MulDivRounded(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

struct Control
{
    const char* name;
    TRect designed;
    TAnchors anchors;
};

// The order matters: entry 0 is the list and entries 1 to 6 are the buttons from top to bottom,
// and the tests pick them by index. The four buttons with only akRight have no vertical anchor, so
// their centres scale with the client height.
const Control kControls[] = {
    {"lvVMs", {8, 8, 595, 171}, {akLeft, akTop, akRight, akBottom}},
    {"btnStart", {603, 8, 92, 22}, {akTop, akRight}},
    {"btnAdd", {603, 36, 92, 22}, {akRight}},
    {"btnEdit", {603, 64, 92, 22}, {akRight}},
    {"btnDelete", {603, 96, 92, 22}, {akRight}},
    {"btnOptions", {603, 128, 92, 22}, {akRight}},
    {"btnExit", {603, 157, 92, 22}, {akRight, akBottom}},
};

TEST(AnchoredRect, MainWindowAtEveryLayoutCase)
{
    using namespace main_window_layout;
    for (const ButtonTops& row : kButtonTops) {
        for (const int width : kWidths) {
            const TSize client{width, row.height};
            const Place list = ListPlace(width, row.height);
            EXPECT_EQ(
                AnchoredRect(kControls[0].designed, kControls[0].anchors, kDesignedClient, client),
                (TRect{list.x, list.y, list.width, list.height}))
                << width << "x" << row.height;
            for (int i = 0; i < kButtonCount; ++i) {
                // Button numbers in the layout start at 0, but entry 0 of the table is the list.
                const Control& button = kControls[i + 1];
                const Place place = ButtonPlace(i, width, row.height);
                EXPECT_EQ(AnchoredRect(button.designed, button.anchors, kDesignedClient, client),
                          (TRect{place.x, place.y, place.width, place.height}))
                    << button.name << " at " << width << "x" << row.height;
            }
        }
    }
}

TEST(AnchoredRect, DesignedSizeGivesDesignedRectangles)
{
    // With equal sizes each rule has to reduce to no change, the scaled centre included, so no
    // rounding may creep in.
    for (const Control& control : kControls)
        EXPECT_EQ(AnchoredRect(control.designed, control.anchors, kDesignedClient, kDesignedClient),
                  control.designed)
            << control.name;
}

TEST(AnchoredRect, NoButtonsOverlapFromTheMinimumHeightUp)
{
    // At 160 the centre of btnAdd, 36 + 11 = 47, scales to 40.65 and rounds to 41, so its top is
    // 30, exactly the bottom of btnStart. At 159 it scales to 40.39, rounds to 40, and the top
    // becomes 29.
    for (int height = 160; height <= 1200; ++height) {
        int previousBottom = 0;
        for (int i = 1; i <= 6; ++i) {
            const TRect rect = AnchoredRect(kControls[i].designed, kControls[i].anchors,
                                            kDesignedClient, {699, height});
            // Touching edges are allowed, hence not strictly greater.
            EXPECT_GE(rect.top, previousBottom) << kControls[i].name << " at height " << height;
            previousBottom = rect.Bottom();
        }
    }
    // One pixel less and "Add" would overlap "Start": the minimum height is what prevents it.
    EXPECT_LT(
        AnchoredRect(kControls[2].designed, kControls[2].anchors, kDesignedClient, {699, 159}).top,
        AnchoredRect(kControls[1].designed, kControls[1].anchors, kDesignedClient, {699, 159})
            .Bottom());
}

// In the first case the width would be 595 + 50 - 699 = -54 and the height 171 + 10 - 185 = -4. In
// the second the centre 110, 55 scales to 220, 165. In the last the left side is 600 + 50 - 699 =
// -49.
TEST(AnchoredRect, EdgeRules)
{
    // Stretched between both sides past zero: the size stops at 0, the start stays.
    EXPECT_EQ(AnchoredRect({8, 8, 595, 171}, {akLeft, akTop, akRight, akBottom}, kDesignedClient,
                           {50, 10}),
              (TRect{8, 8, 0, 0}));
    // Anchored on neither side of an axis: the centre keeps its fraction of the client size.
    EXPECT_EQ(AnchoredRect({100, 50, 20, 10}, {}, {200, 100}, {400, 300}),
              (TRect{210, 160, 20, 10}));
    // Left and top only: never moves.
    EXPECT_EQ(AnchoredRect({5, 6, 7, 8}, {akLeft, akTop}, kDesignedClient, {1000, 1000}),
              (TRect{5, 6, 7, 8}));
    // Right and bottom only: keeps its distance to both far sides, even off the near ones.
    EXPECT_EQ(AnchoredRect({600, 150, 90, 30}, {akRight, akBottom}, kDesignedClient, {50, 20}),
              (TRect{-49, -15, 90, 30}));
}

// One axis of the rule: a side anchored keeps its distance to the client's edge; anchored on
// both, the size follows the client; on one, the size stays.
void ExpectAxisFollowsItsAnchors(const char* axis, int designedStart, int designedSize,
                                 int designedClient, int client, bool nearAnchored,
                                 bool farAnchored, int start, int size)
{
    // An axis without anchors scales its centre and keeps no distance, so there is nothing for
    // this check to compare.
    if (!nearAnchored && !farAnchored)
        return;
    if (nearAnchored) {
        EXPECT_EQ(start, designedStart) << axis << " start";
    }
    if (farAnchored) {
        EXPECT_EQ(client - (start + size), designedClient - (designedStart + designedSize))
            << axis << " distance to the far edge";
    }
    // For the list at a client width of 400 this gives 595 + 400 - 699 = 296.
    EXPECT_EQ(size,
              nearAnchored && farAnchored ? designedSize + client - designedClient : designedSize)
        << axis << " size";
}

TEST(AnchoredRect, EveryResizeKeepsTheAnchoredDistances)
{
    for (const Control& control : kControls) {
        for (int step = 0; step < 500; ++step) {
            // Widths run from 400 to 1299 and heights from 160 to 859, and neither repeats within
            // 500 steps because 37 shares no factor with 900 nor 53 with 700. The smallest client
            // still leaves the list 296 by 146, so the stop at zero, which would break the
            // distances, is not reached.
            const TSize client{400 + (step * 37) % 900, 160 + (step * 53) % 700};
            SCOPED_TRACE(std::string(control.name) + " at " + std::to_string(client.width) + "x" +
                         std::to_string(client.height));
            const TRect rect =
                AnchoredRect(control.designed, control.anchors, kDesignedClient, client);
            const TAnchors anchors = control.anchors;
            ExpectAxisFollowsItsAnchors("horizontal", control.designed.left, control.designed.width,
                                        kDesignedClient.width, client.width,
                                        anchors.Contains(akLeft), anchors.Contains(akRight),
                                        rect.left, rect.width);
            ExpectAxisFollowsItsAnchors("vertical", control.designed.top, control.designed.height,
                                        kDesignedClient.height, client.height,
                                        anchors.Contains(akTop), anchors.Contains(akBottom),
                                        rect.top, rect.height);
        }
    }
}

} // namespace
