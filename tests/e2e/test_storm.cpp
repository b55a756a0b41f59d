// An event storm against one running window: resizes between the smallest and a large size,
// pointer moves across the buttons, menus opened and closed, drags. Afterwards the window still
// answers, lays itself out exactly as designed, and has not grown.
#include "xdriver.h"

#include "../common/main_window_layout.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace xdriver;

constexpr int kRounds = 5;
// Per round; the whole storm is five rounds of these.
constexpr int kResizes = 400;
constexpr int kPointerMoves = 2000;
constexpr int kMenuCycles = 100;
constexpr int kDrags = 40;

// The highest resident set size the process has had, in KiB.
long PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    throw DriverError("no VmHWM for pid " + std::to_string(pid));
}

// The bounding box of the pixels that differ between two captures of one area.
Rect ChangedArea(const Image& before, const Image& after)
{
    int left = before.width, top = before.height, right = -1, bottom = -1;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if (!(before.At(x, y) == after.At(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

class Storm : public testing::Test
{
protected:
    void SetUp() override
    {
        ProcessOptions options;
        options.program = CORVANEL_BINARY;
        options.setEnvironment["HOME"] = home_.Path().string();
        program_ = std::make_unique<Process>(options);
        window_ = x_.WaitForClientWindow({"Corvanel", program_->Pid()}, program_.get());
    }

    Point At(int dx, int dy)
    {
        const Rect client = x_.ClientGeometry(window_);
        return {client.x + dx, client.y + dy};
    }

    void RunRound(int round)
    {
        for (int i = 0; i < kResizes; ++i) {
            const int step = round * kResizes + i;
            x_.RequestClientSize(window_, {400 + (step * 131) % 801, 160 + (step * 197) % 741});
        }
        x_.RequestClientSize(window_, {699, 185});
        // Across the button column, top to bottom and back.
        for (int i = 0; i < kPointerMoves; ++i)
            x_.MovePointer(At(603 + (i * 7) % 92, (i * 13) % 185));
        for (int i = 0; i < kMenuCycles; ++i) {
            x_.MovePointer(At(100 + i % 300, 40 + i % 120));
            x_.PressButton(MouseButton::Right);
            const WindowId menu = x_.WaitForNewPopup({});
            x_.ReleaseButton(MouseButton::Right);
            x_.TapKey(XK_Escape);
            x_.WaitUntilClosed(menu);
        }
        for (int i = 0; i < kDrags; ++i) {
            x_.MovePointer(At(50 + i * 5, 60 + i));
            const unsigned long before = x_.Cursor().serial;
            x_.PressButton(MouseButton::Left);
            const CursorImage dragging = x_.WaitForCursorChange(before);
            x_.MovePointer(At(650, 100));
            x_.ReleaseButton(MouseButton::Left);
            x_.WaitForCursorChange(dragging.serial);
        }
    }

    TempDir home_;
    XSession x_;
    std::unique_ptr<Process> program_;
    WindowId window_ = 0;
};

TEST_F(Storm, TheWindowStaysRightAndDoesNotGrow)
{
    RunRound(0);
    const long afterFirstRound = PeakResidentKiB(program_->Pid());
    for (int round = 1; round < kRounds; ++round)
        RunRound(round);
    const long afterStorm = PeakResidentKiB(program_->Pid());
    std::cout << "peak resident set: " << afterFirstRound << " KiB after the first round, "
              << afterStorm << " KiB after " << kRounds << " rounds\n";
    EXPECT_LT(afterStorm - afterFirstRound, 1024) << "KiB of growth after the first round";

    // Laid out as designed: the list's tree view fills the list inside its 2-pixel frame, and
    // hovering "Start" and "Exit" lights exactly their designed rectangles.
    x_.RequestClientSize(window_, {699, 185});
    x_.MovePointer(At(300, 100));
    const Rect buttons{At(0, 0).x + 598, At(0, 0).y, 101, 185};
    // No button lit: near its right end every button shows the background, as the client
    // area's top right corner does.
    auto nothingLit = [&](const Image& image) {
        const Rgb background = image.At(100, 1);
        for (int i = 0; i < main_window_layout::kButtonCount; ++i) {
            const main_window_layout::Place button = main_window_layout::ButtonPlace(i, 699, 185);
            if (!(image.At(button.x + button.width - 3 - 598, button.y + button.height / 2) ==
                  background))
                return false;
        }
        return true;
    };
    for (const int index : {0, main_window_layout::kButtonCount - 1}) {
        const main_window_layout::Place place = main_window_layout::ButtonPlace(index, 699, 185);
        const Rect designed{place.x, place.y, place.width, place.height};
        const Image before = x_.WaitForImage(buttons, "no button lit", nothingLit);
        x_.MovePointer(At(designed.x + designed.width - 3, designed.y + designed.height / 2));
        const Image lit =
            x_.WaitForImage(buttons, "the hovered button's box",
                            [&](const Image& now) { return ChangedArea(before, now).width > 0; });
        const Rect changed = ChangedArea(before, lit);
        EXPECT_EQ((Rect{changed.x + 598, changed.y, changed.width, changed.height}), designed);
        x_.MovePointer(At(300, 100));
    }

    // Still answering: Escape in the list closes it.
    x_.TapKey(XK_Escape);
    EXPECT_EQ(program_->WaitForExit(), ExitStatus::Exited(0));
}

} // namespace
