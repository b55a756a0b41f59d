// The main window's layout as the screen shows it: where the list and the command buttons sit at
// the designed size, at the minimum size and after the window grows, how a hovered button looks,
// which control has the keyboard focus, and when the list needs its horizontal scroll bar.
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace main_window;
using namespace xdriver;

constexpr Size kLargerSize{900, 300};
// The columns' widths (the last one at its minimum): below this the list scrolls sideways.
constexpr int kColumnsWidth = 20 + 30 + 150 + 150 + 150;

class MainWindow : public MainWindowTest
{
protected:
    // The size the window has once the window manager has answered the request.
    Size Resize(WindowId window, Size requested)
    {
        return x_.RequestClientSize(window, requested).Extent();
    }

    // The window the list draws in: the one visible child of the client area's window, which
    // covers the whole client (the list's scrolled frame has no window of its own). Nothing while
    // the windows are still being made.
    std::optional<WindowId> ListWindow(WindowId window)
    {
        const Rect client = x_.ClientGeometry(window);
        for (const WindowId child : x_.Children(window)) {
            if (!x_.WindowIsVisible(child) || x_.ClientGeometry(child) != client)
                continue;
            std::vector<WindowId> inside;
            for (const WindowId grandchild : x_.Children(child))
                if (x_.WindowIsVisible(grandchild))
                    inside.push_back(grandchild);
            if (inside.size() == 1)
                return inside.front();
        }
        return std::nullopt;
    }
};

// --- The list

// Requests made one after another in one run, and the client size each ends at.
struct SizeStep
{
    Size requested;
    Size expected;
};

const std::vector<SizeStep> kSizeSteps = {
    {kDesignedSize, kDesignedSize},
    {kLargerSize, kLargerSize},
    {{200, 100}, kMinimumSize},
    {{kColumnsWidth + 108 - 1, 185}, {kColumnsWidth + 107, 185}},
    {{kColumnsWidth + 108, 185}, {kColumnsWidth + 108, 185}},
};

TEST_F(MainWindow, TheListsWindowFillsItsAnchoredPlaceLessTheScrollBar)
{
    Process program(Run(true));
    const WindowId window = WaitForMainWindow(program);
    // What the horizontal scroll bar takes off the list's height, wherever it shows.
    std::vector<int> barHeights;
    for (const SizeStep& step : kSizeSteps) {
        const Size client = Resize(window, step.requested);
        ASSERT_EQ(client, step.expected) << "requested " << step.requested;
        const Rect place = ListRect(client);
        // Inside the frame.
        const Rect inner{place.x + kListFrame, place.y + kListFrame, place.width - 2 * kListFrame,
                         place.height - 2 * kListFrame};
        const bool scrolls = inner.width < kColumnsWidth;
        Rect shown;
        x_.PollUntil("the list to be laid out for " + std::to_string(client.width) + "x" +
                         std::to_string(client.height),
                     [&] {
                         const std::optional<WindowId> list = ListWindow(window);
                         if (!list)
                             return false;
                         const Point origin = x_.ClientGeometry(window).Origin();
                         shown = x_.ClientGeometry(*list).Translated({-origin.x, -origin.y});
                         return shown.Origin() == inner.Origin() && shown.width == inner.width &&
                                (scrolls ? shown.height < inner.height
                                         : shown.height == inner.height);
                     });
        if (scrolls)
            barHeights.push_back(inner.height - shown.height);
    }
    ASSERT_EQ(barHeights.size(), 2u);
    EXPECT_EQ(barHeights[0], barHeights[1]) << "the bar's height does not depend on the size";
}

TEST_F(MainWindow, TheListShowsExactlyInItsPlace)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    for (const SizeStep& step : kSizeSteps) {
        const Size client = Resize(window, step.requested);
        ASSERT_EQ(client, step.expected) << "requested " << step.requested;
        const Rect place = ListRect(client);
        const int right = place.x + place.width - 1;
        const int bottom = place.y + place.height - 1;
        // No background shows on the place's edges, and just outside them all is background. A
        // horizontal scroll bar takes the bottom of the place, below the frame: only the upper
        // half of the sides is the frame's for sure.
        const std::vector<Rect> edges = {{place.x, place.y, place.width, 1},
                                         {place.x, place.y, 1, place.height / 2},
                                         {right, place.y, 1, place.height / 2},
                                         {place.x, bottom, place.width, 1}};
        const std::vector<Rect> outside = {{place.x - 1, place.y - 1, place.width + 2, 1},
                                           {place.x - 1, place.y - 1, 1, place.height + 2},
                                           {right + 1, place.y - 1, 1, place.height + 2},
                                           {place.x - 1, bottom + 1, place.width + 2, 1}};
        std::ostringstream awaited;
        awaited << "the list's frame around " << place << " at " << client;
        x_.PollUntil(awaited.str(), [&] {
            for (const Rect& edge : edges)
                if (x_.Capture(OnScreen(window, edge)).Count(kBackground) != 0)
                    return false;
            for (const Rect& around : outside)
                if (!AllOf(x_.Capture(OnScreen(window, around)), kBackground))
                    return false;
            return true;
        });
    }
}

// --- The buttons

TEST_F(MainWindow, AHoveredButtonShowsItsPrelightBoxWhereItBelongs)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    for (const Size requested : {kDesignedSize, kLargerSize, Size{200, 100}}) {
        const Size client = Resize(window, requested);
        std::optional<Rect> previous;
        for (const Button& button : kButtons) {
            SCOPED_TRACE(std::string(button.name) + " at " + std::to_string(client.width) + "x" +
                         std::to_string(client.height));
            const Rect place = ButtonRect(button, client);
            x_.MovePointer(OnScreen(window, PlainPartOf(place)).Center());
            WaitUntilAll(window, PlainPartOf(place), kPrelight, "the hovered button's box");
            // The box covers the button's rectangle, frame and all, and nothing around it.
            const Image box = x_.Capture(OnScreen(window, place));
            for (int x = 0; x < place.width; ++x) {
                EXPECT_NE(box.At(x, 0), kBackground) << "top edge at " << x;
                EXPECT_NE(box.At(x, place.height - 1), kBackground) << "bottom edge at " << x;
            }
            for (int y = 0; y < place.height; ++y) {
                EXPECT_NE(box.At(0, y), kBackground) << "left edge at " << y;
                EXPECT_NE(box.At(place.width - 1, y), kBackground) << "right edge at " << y;
            }
            EXPECT_TRUE(AllOf(x_.Capture(OnScreen(window, {place.x, place.y - 1, place.width, 1})),
                              kBackground));
            EXPECT_TRUE(AllOf(
                x_.Capture(OnScreen(window, {place.x, place.y + place.height, place.width, 1})),
                kBackground));
            EXPECT_TRUE(AllOf(
                x_.Capture(OnScreen(window, {place.x + place.width, place.y, 1, place.height})),
                kBackground));
            // The button the pointer left is flat again.
            if (previous)
                WaitUntilAll(window, PlainPartOf(*previous), kBackground,
                             "the button the pointer left to lose its box");
            previous = place;
        }
        x_.MovePointer({0, 0});
        WaitUntilAll(window, PlainPartOf(*previous), kBackground,
                     "the last button to lose its box");
    }
}

// --- The keyboard focus

TEST_F(MainWindow, TheListHasTheKeyboardFocusFromTheStart)
{
    Process program(Run());
    // Not waiting for the focus here: it is what this test checks.
    const WindowId window = WaitForMainWindow(program, Focus::NotAwaited);
    x_.WaitUntil("the window to be active", [&] {
        const std::vector<long> active = x_.Cardinals(x_.Root(), "_NET_ACTIVE_WINDOW");
        return active.size() == 1 && static_cast<WindowId>(active.front()) == window;
    });
    // GTK hands the X focus to a helper child of its toplevel.
    x_.WaitForKeyboardFocus(window, &program);
    // Escape closes the window only when the list has the focus: its key handler does it.
    x_.TapKey(XK_Escape);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
}

} // namespace
