// The list's menu on a desktop of several monitors of different sizes and places, each test on an
// X server of its own whose screen holds them: opened by a right press or the Menu key, the menu
// opens at full height wholly on the monitor that holds its opening point, at that point unless
// it has to move up (or left) to stay on it; the same after monitors come, change and go while the
// program runs.
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace main_window;
using namespace xdriver;

struct Layout
{
    const char* name;
    Size screen;
    std::vector<Rect> monitors;
};

// A 1024x768 monitor right of a 1280x1024 one, tops aligned: the screen's bottom right is on no
// monitor.
const Layout kTwoMonitors{"Two", {2304, 1024}, {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}}};
// A 1024x768 monitor lowered by 256, a 1280x1024 one and an 800x600 one lowered by 100.
const Layout kThreeMonitors{
    "Three", {3104, 1024}, {{0, 256, 1024, 768}, {1024, 0, 1280, 1024}, {2304, 100, 800, 600}}};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

int Right(const Rect& area)
{
    return area.x + area.width;
}

int Bottom(const Rect& area)
{
    return area.y + area.height;
}

bool Within(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && Right(inner) <= Right(outer) &&
           Bottom(inner) <= Bottom(outer);
}

// Where the menu opens: at the point, moved up and left only as far as keeps it wholly on the
// monitor, never above or left of the monitor's corner.
Point ExpectedOrigin(Point point, Size menu, const Rect& monitor)
{
    return {std::max(monitor.x, std::min(point.x, Right(monitor) - menu.width)),
            std::max(monitor.y, std::min(point.y, Bottom(monitor) - menu.height))};
}

// Where the list's rows show at the designed size, with a margin: a press there reaches the rows,
// never the column headers or the frame.
Rect RowsArea()
{
    const Rect list = ListRect(kDesignedSize);
    constexpr int kHeaderAndMargin = 40;
    constexpr int kMargin = 4;
    return {list.x + kListFrame + kMargin, list.y + kHeaderAndMargin,
            list.width - 2 * (kListFrame + kMargin), list.height - kHeaderAndMargin - kMargin};
}

class MenuOnMonitors : public testing::Test
{
protected:
    // A server with the screen and monitors of the layout, the window manager, and the program
    // with its window shown and the keyboard focus in the list.
    void Start(const Layout& layout)
    {
        display_ = std::make_unique<PrivateDisplay>(layout.screen);
        x_ = std::make_unique<XSession>(display_->Name());
        // Before the window manager starts, so that it sees them from the beginning too.
        x_->SetMonitors(layout.monitors);
        display_->StartWindowManager(*x_);
        ProcessOptions options;
        options.program = CORVANEL_BINARY;
        options.setEnvironment = {{"DISPLAY", display_->Name()}, {"HOME", home_.Path().string()}};
        options.unsetEnvironment = {"GTK2_RC_FILES", "GTK_RC_FILES", "GDK_NATIVE_WINDOWS"};
        program_ = std::make_unique<Process>(options);
        x_->MovePointer({0, 0});
        window_ = x_->WaitForClientWindow({kTitle, program_->Pid()}, program_.get());
        x_->WaitForKeyboardFocus(window_, program_.get());
    }

    // Moves the window so that the point of its client area is at spot on the screen.
    void PutClientPointAt(Point inClient, Point spot)
    {
        const Rect client = x_->ClientGeometry(window_);
        const Rect frame = x_->FrameGeometry(window_);
        const Point target{spot.x - inClient.x, spot.y - inClient.y};
        x_->RequestPosition(window_,
                            {target.x - (client.x - frame.x), target.y - (client.y - frame.y)});
        x_->WaitUntil(
            "the window's client area at " + ToText(target),
            [&] { return x_->ClientGeometry(window_).Origin() == target; }, Deadline(),
            program_.get());
    }

    // Moves the window so that its list's rows hold spot, the window as far on the screen as
    // that allows.
    void PutRowsAt(Point spot, Size screen)
    {
        const Rect rows = RowsArea();
        // The client's corner that would keep the window inside the screen, then the nearest
        // one that puts the rows under the spot.
        const int left =
            std::clamp(spot.x - rows.x - rows.width / 2, 0, screen.width - kDesignedSize.width);
        const int top =
            std::clamp(spot.y - rows.y - rows.height / 2, 0, screen.height - kDesignedSize.height);
        const Point inClient{std::clamp(spot.x - left, rows.x, Right(rows) - 1),
                             std::clamp(spot.y - top, rows.y, Bottom(rows) - 1)};
        PutClientPointAt(inClient, spot);
    }

    // The menu's rectangle as X has it, opened by a right press at spot. Escape closes it while
    // the button is still down, so that the release chooses no item wherever the menu went.
    Rect OpenByRightPress(Point spot)
    {
        x_->MovePointer(spot);
        const std::vector<WindowId> before = x_->ViewablePopups();
        x_->PressButton(MouseButton::Right);
        const WindowId menu = x_->WaitForNewPopup(before, Deadline(), program_.get());
        const Rect placed = x_->ClientGeometry(menu);
        x_->TapKey(XK_Escape);
        x_->WaitUntilClosed(menu);
        x_->ReleaseButton(MouseButton::Right);
        return placed;
    }

    Rect OpenByMenuKey()
    {
        const std::vector<WindowId> before = x_->ViewablePopups();
        x_->TapKey(XK_Menu);
        const WindowId menu = x_->WaitForNewPopup(before, Deadline(), program_.get());
        const Rect placed = x_->ClientGeometry(menu);
        x_->TapKey(XK_Escape);
        x_->WaitUntilClosed(menu);
        return placed;
    }

    // The menu's own size, from an opening in the middle of a monitor.
    Size FullSize(const Rect& monitor)
    {
        const Point middle = monitor.Center();
        PutRowsAt(middle, x_->ScreenSize());
        const Rect placed = OpenByRightPress(middle);
        EXPECT_EQ(placed.Origin(), middle) << "with room all round, the menu opens at the pointer";
        return placed.Extent();
    }

    void ExpectPlaced(const Rect& placed, Point point, Size full, const Rect& monitor)
    {
        EXPECT_EQ(placed.Extent(), full) << "the menu is cut short";
        EXPECT_EQ(placed.Origin(), ExpectedOrigin(point, full, monitor));
        EXPECT_TRUE(Within(placed, monitor)) << placed << " is not wholly on " << monitor;
    }

    // Escape in the list still ends the program cleanly.
    void ExpectEscapeEnds()
    {
        x_->TapKey(XK_Escape);
        EXPECT_EQ(program_->WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(program_->StandardOutput(), "");
        EXPECT_EQ(program_->StandardError(), "");
    }

    static std::string ToText(Point point)
    {
        return std::to_string(point.x) + "," + std::to_string(point.y);
    }

    TempDir home_;
    // Declared in the order they start, so that they end in reverse: the program, the
    // connection, the server.
    std::unique_ptr<PrivateDisplay> display_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<Process> program_;
    WindowId window_ = 0;
};

// --- A right press in the list

// Spots of a monitor, each a point on it.
struct Spot
{
    const char* name;
    Point (*on)(const Rect& monitor);
};

Point NearTheBottom(const Rect& m)
{
    return Point{m.x + m.width / 3, Bottom(m) - 10};
}
Point NearTheRightEdge(const Rect& m)
{
    return Point{Right(m) - 10, m.y + m.height / 3};
}
Point InTheBottomRightCorner(const Rect& m)
{
    return Point{Right(m) - 1, Bottom(m) - 1};
}
Point OnTheLeftEdge(const Rect& m)
{
    return Point{m.x, m.y + m.height / 2};
}
Point OnTheTopEdge(const Rect& m)
{
    return Point{m.x + m.width / 2, m.y};
}

const Spot kSpots[] = {
    {"near the bottom", NearTheBottom},
    {"near the right edge", NearTheRightEdge},
    {"in the bottom-right corner", InTheBottomRightCorner},
    {"on the left edge", OnTheLeftEdge},
    {"on the top edge", OnTheTopEdge},
};

class RightPress : public MenuOnMonitors, public testing::WithParamInterface<Layout>
{
};

TEST_P(RightPress, OpensTheMenuWhollyOnThePointersMonitor)
{
    const Layout& layout = GetParam();
    Start(layout);
    const Size full = FullSize(layout.monitors.front());
    for (const Rect& monitor : layout.monitors) {
        for (const Spot& spot : kSpots) {
            const Point point = spot.on(monitor);
            SCOPED_TRACE(testing::Message() << spot.name << " of " << monitor << ", at " << point);
            PutRowsAt(point, layout.screen);
            ExpectPlaced(OpenByRightPress(point), point, full, monitor);
        }
    }
    ExpectEscapeEnds();
}

INSTANTIATE_TEST_SUITE_P(MenuOnMonitors, RightPress, testing::Values(kTwoMonitors, kThreeMonitors),
                         [](const auto& instance) { return std::string(instance.param.name); });

// --- The Menu key

struct KeyCase
{
    const char* name;
    const Layout* layout;
    int monitor;
    // Where the list's top-left corner, the menu's point, goes on that monitor.
    Point (*corner)(const Rect& monitor);
};

void PrintTo(const KeyCase& given, std::ostream* out)
{
    *out << given.name;
}

Point LowOnTheLeft(const Rect& m)
{
    return Point{m.x + 100, Bottom(m) - 20};
}
Point HighOnTheRight(const Rect& m)
{
    return Point{Right(m) - 30, m.y + 300};
}

const KeyCase kKeyCases[] = {
    {"NearTheBottomOfTheSmallerOfTwo", &kTwoMonitors, 1, LowOnTheLeft},
    {"NearTheBottomOfALoweredOne", &kThreeMonitors, 2, LowOnTheLeft},
    {"NearTheRightEdgeOfALoweredOne", &kThreeMonitors, 0, HighOnTheRight},
};

class MenuKey : public MenuOnMonitors, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(MenuKey, OpensTheMenuWhollyOnTheMonitorOfTheListsCorner)
{
    const KeyCase& c = GetParam();
    Start(*c.layout);
    const Rect& monitor = c.layout->monitors[static_cast<std::size_t>(c.monitor)];
    const Size full = FullSize(monitor);
    const Point corner = c.corner(monitor);
    // The corner of the list's client area: where its tree view's window starts.
    PutClientPointAt({8 + kListFrame, 8 + kListFrame}, corner);
    ExpectPlaced(OpenByMenuKey(), corner, full, monitor);
    ExpectEscapeEnds();
}

INSTANTIATE_TEST_SUITE_P(MenuOnMonitors, MenuKey, testing::ValuesIn(kKeyCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// --- Monitors that change while the program runs

struct Change
{
    const char* name;
    std::vector<Rect> monitors;
    // Where the menu must go: the monitor that holds the press, or the nearest when none does.
    Rect expectedMonitor;
};

TEST_F(MenuOnMonitors, FollowsMonitorsAddedResizedAndRemovedWhileTheProgramRuns)
{
    const Rect left{0, 0, 1280, 1024};
    const Rect middle{1280, 0, 1024, 768};
    const Rect added{2304, 0, 800, 600};
    const Rect grown{2304, 0, 800, 1024};
    // The screen has room for a third monitor right of the two it starts with.
    Start({"Hotplug", {3104, 1024}, {left, middle}});
    const Size full = FullSize(left);
    // Near the bottom of the monitor added, on none before it comes or after it goes.
    const Point point{added.x + 200, Bottom(added) - 10};
    PutRowsAt(point, x_->ScreenSize());
    const Rect window = x_->ClientGeometry(window_);
    const Change changes[] = {
        {"before", {left, middle}, middle},
        {"added", {left, middle, added}, added},
        {"resized", {left, middle, grown}, grown},
        {"removed", {left, middle}, middle},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        x_->SetMonitors(change.monitors);
        // Once it has answered, the program has seen the change, announced before the ping.
        x_->Ping(window_, program_.get());
        ASSERT_EQ(x_->ClientGeometry(window_), window) << "the window moved";
        ExpectPlaced(OpenByRightPress(point), point, full, change.expectedMonitor);
    }
    ExpectEscapeEnds();
}

} // namespace
