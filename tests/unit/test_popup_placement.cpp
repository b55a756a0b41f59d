// Where a popup menu opens: at its point, moved up and left only as far as keeps it wholly on the
// monitor, never above or left of the monitor's corner.
#include "components/core/popup_placement.h"

#include <gtest/gtest.h>

#include <string>

using namespace components;

namespace {

// A 1024x768 monitor right of a 1280x1024 one, and one moved down by 256 beside it.
constexpr TRect kRightMonitor{1280, 0, 1024, 768};
constexpr TRect kLoweredMonitor{0, 256, 1024, 768};
// The one monitor of a plain 1280x1024 screen.
constexpr TRect kWholeScreen{0, 0, 1280, 1024};
constexpr TSize kMenu{120, 52};

struct PlacementCase
{
    const char* name;
    TRect monitor;
    TSize menu;
    TPoint point;
    TPoint expected;
};

const PlacementCase kCases[] = {
    {"RoomBelowAndRight", kRightMonitor, kMenu, {1400, 300}, {1400, 300}},
    {"AtTheLeftSeam", kRightMonitor, kMenu, {1280, 300}, {1280, 300}},
    {"AtTheTop", kRightMonitor, kMenu, {1400, 0}, {1400, 0}},
    {"BottomJustFits", kRightMonitor, kMenu, {1400, 716}, {1400, 716}},
    {"OneRowTooLow", kRightMonitor, kMenu, {1400, 717}, {1400, 716}},
    {"NearTheBottom", kRightMonitor, kMenu, {1400, 758}, {1400, 716}},
    {"OnTheLastRow", kRightMonitor, kMenu, {1400, 767}, {1400, 716}},
    {"RightEdgeJustFits", kRightMonitor, kMenu, {2184, 300}, {2184, 300}},
    {"NearTheRightEdge", kRightMonitor, kMenu, {2294, 300}, {2184, 300}},
    {"InTheBottomRightCorner", kRightMonitor, kMenu, {2303, 767}, {2184, 716}},
    {"LoweredMonitorsBottom", kLoweredMonitor, kMenu, {10, 1014}, {10, 972}},
    {"LoweredMonitorsTop", kLoweredMonitor, kMenu, {10, 256}, {10, 256}},
    {"TallerThanTheMonitor", kLoweredMonitor, {120, 900}, {10, 600}, {10, 256}},
    {"WiderThanTheMonitor", kRightMonitor, {1100, 52}, {1400, 300}, {1280, 300}},
    {"BelowTheMonitor", kRightMonitor, kMenu, {1400, 900}, {1400, 716}},
    {"RightOfTheMonitor", kRightMonitor, kMenu, {2400, 300}, {2184, 300}},
    {"AboveAndLeftOfTheMonitor", kLoweredMonitor, kMenu, {-5, 100}, {0, 256}},
    {"WholeScreenRoomy", kWholeScreen, kMenu, {200, 500}, {200, 500}},
    {"WholeScreenNearTheBottom", kWholeScreen, kMenu, {200, 1000}, {200, 972}},
};

class PopupPlacement : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(PopupPlacement, KeepsTheMenuOnTheMonitor)
{
    const PlacementCase& c = GetParam();
    const TPoint origin = PopupOrigin(c.point, c.menu, c.monitor);
    EXPECT_EQ(origin.x, c.expected.x);
    EXPECT_EQ(origin.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(PopupOrigin, PopupPlacement, testing::ValuesIn(kCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
