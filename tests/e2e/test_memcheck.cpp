// A scripted session with the real program under valgrind's memcheck: every kind of use the
// window allows, then Escape. It must end with no memory error and no lost block of ours, and
// the exit path must find no drawing resource still held.
#include "xdriver.h"

#include "../common/main_window_layout.h"
#include "../common/sanitized_build.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <string>

namespace {

using namespace xdriver;
using namespace std::chrono_literals;

// Memcheck runs the program many times slower than usual.
const Deadline Slow()
{
    return Deadline(120s);
}

TEST(Memcheck, AWholeSessionLeavesNothingBehind)
{
    if (kSanitizedBuild)
        GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer";
    TempDir home;
    ProcessOptions options;
    options.program = "/usr/bin/valgrind";
    options.arguments = {
        "--leak-check=full", "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
        "--error-exitcode=99", "--num-callers=40",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one path
        "--suppressions=" CORVANEL_SOURCE_DIR "/tests/memcheck.supp", CORVANEL_BINARY};
    options.setEnvironment["HOME"] = home.Path().string();
    Process program(options);
    XSession x;
    const WindowId window = x.WaitForClientWindow({"Corvanel", std::nullopt}, &program, Slow());

    for (const Size size : {Size{400, 160}, Size{1000, 600}, Size{500, 300}, Size{699, 185}})
        x.RequestClientSize(window, size);
    const Rect client = x.ClientGeometry(window);
    auto at = [&](int dx, int dy) { return Point{client.x + dx, client.y + dy}; };

    // Hover and press every button; "Exit" is let go outside, which does not close.
    for (int i = 0; i < main_window_layout::kButtonCount; ++i) {
        const main_window_layout::Place button = main_window_layout::ButtonPlace(i, 699, 185);
        x.MovePointer(at(button.x + button.width / 2, button.y + button.height / 2));
        x.PressButton(MouseButton::Left);
        if (i == main_window_layout::kButtonCount - 1)
            x.MovePointer(at(300, 100));
        x.ReleaseButton(MouseButton::Left);
    }

    // The menu, opened by a right press and by the keyboard, closed with Escape each time.
    x.MovePointer(at(200, 100));
    x.PressButton(MouseButton::Right);
    WindowId menu = x.WaitForNewPopup({}, Slow());
    x.ReleaseButton(MouseButton::Right);
    x.TapKey(XK_Escape);
    x.WaitUntilClosed(menu, Slow());
    x.TapKey(XK_Menu);
    menu = x.WaitForNewPopup({}, Slow());
    x.TapKey(XK_Escape);
    x.WaitUntilClosed(menu, Slow());

    // A drag: the pointer changes on the press and back on the release.
    const unsigned long before = x.Cursor().serial;
    x.PressButton(MouseButton::Left);
    const CursorImage dragging = x.WaitForCursorChange(before, Slow());
    x.ReleaseButton(MouseButton::Left);
    x.WaitForCursorChange(dragging.serial, Slow());

    x.TapKey(XK_Escape);
    EXPECT_EQ(program.WaitForExit(Slow()), ExitStatus::Exited(0)) << program.StandardError();
    EXPECT_EQ(program.StandardOutput(), "") << "drawing resources still held, or other lines";
    EXPECT_NE(program.StandardError().find("ERROR SUMMARY: 0 errors"), std::string::npos)
        << program.StandardError();
}

} // namespace
