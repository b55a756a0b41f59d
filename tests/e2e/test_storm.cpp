// An event storm against one running window: resizes between the smallest and a large size,
// pointer moves across the buttons, menus opened and closed, drags. Afterwards the window still
// answers, lays itself out exactly as designed, and its heap does not grow with the events.
#include "xdriver.h"

#include "../common/main_window_layout.h"
#include "../common/sanitized_build.h"
#include "preload/heap_census_layout.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace xdriver;

constexpr int kRounds = 5;
// Per round; the whole storm is five rounds of these.
constexpr int kResizes = 400;
constexpr int kPointerMoves = 2000;
constexpr int kMenuCycles = 100;
constexpr int kDrags = 40;
// The window's size and a pointer place inside its list, where no button is lit: the state every
// round ends in before the program's heap is counted.
constexpr Size kRestingSize{699, 185};
constexpr Point kRestingPointer{300, 100};
// A leak grows the held heap in every round alike, as every round sends the same events; caches
// grow in steps, in the rounds that first need more (the display connection keeps every event
// record it ever had queued at once, 216 bytes each). So the smallest growth of a round after the
// first is judged. Over 31 runs it was 0 blocks and at most 16 bytes, while a round's steps
// reached 286 blocks and 62 KB; one block kept per drag, the rarest event, is 40 blocks a round.
// The whole growth is bounded too, far above the 473 blocks and 102 KB seen at most.
constexpr long kRoundBlockGrowthAllowed = 16;
constexpr long kRoundByteGrowthAllowed = 4 * 1024;
constexpr long kBlockGrowthAllowed = 2048;
constexpr long kByteGrowthAllowed = 512 * 1024;

// The heap the program holds: blocks allocated and not freed, and their usable bytes.
struct HeapCounts
{
    long blocks = 0;
    long bytes = 0;
};

// The counts the program keeps in a file of the test's while it runs (e2e/preload/heap_census.cpp,
// preloaded), whatever its allocator keeps back or hands to the system.
class HeapCensus
{
public:
    explicit HeapCensus(std::filesystem::path path) : path_(std::move(path))
    {
        WriteFile(path_, std::string(heap_census::kFileSize, '\0'));
    }

    const std::filesystem::path& Path() const { return path_; }

    HeapCounts Read() const
    {
        std::ifstream file(path_, std::ios::binary);
        long fields[2] = {};
        if (!file.read(reinterpret_cast<char*>(fields), sizeof fields))
            throw DriverError("cannot read the heap census " + path_.string());
        return {fields[0], fields[1]};
    }

private:
    std::filesystem::path path_;
};

// The smallest growth of a count from one round to the next.
long SmallestRoundGrowth(const std::vector<HeapCounts>& afterEachRound, long HeapCounts::*count)
{
    long smallest = afterEachRound[1].*count - afterEachRound[0].*count;
    for (std::size_t i = 2; i < afterEachRound.size(); ++i)
        smallest = std::min(smallest, afterEachRound[i].*count - afterEachRound[i - 1].*count);
    return smallest;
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
        if (kSanitizedBuild)
            GTEST_SKIP() << "the storm counts the heap the program holds with a preloaded library "
                            "in place of the C library's malloc and free: under AddressSanitizer "
                            "those calls must reach the sanitizer's own allocator, which the "
                            "library cannot count";
        ProcessOptions options;
        options.program = CORVANEL_BINARY;
        options.setEnvironment["HOME"] = home_.Path().string();
        options.setEnvironment["LD_PRELOAD"] = HEAP_CENSUS_LIBRARY;
        options.setEnvironment[heap_census::kFileVariable] = census_.Path().string();
        // GLib's slices come from malloc, one by one, not from magazines that would hide a leaked
        // slice from the census.
        options.setEnvironment["G_SLICE"] = "always-malloc";
        program_ = std::make_unique<Process>(options);
        window_ = x_.WaitForClientWindow({"Corvanel", program_->Pid()}, program_.get());
    }

    Point At(int dx, int dy)
    {
        const Rect client = x_.ClientGeometry(window_);
        return {client.x + dx, client.y + dy};
    }

    Point At(Point place) { return At(place.x, place.y); }

    // The button column at the resting size, in root coordinates.
    Rect Buttons() { return {At(0, 0).x + 598, At(0, 0).y, 101, kRestingSize.height}; }

    // No button lit: near its right end every button shows the background, as the client area's
    // top right corner does.
    static bool NothingLit(const Image& buttons)
    {
        const Rgb background = buttons.At(100, 1);
        for (int i = 0; i < main_window_layout::kButtonCount; ++i) {
            const main_window_layout::Place button =
                main_window_layout::ButtonPlace(i, kRestingSize.width, kRestingSize.height);
            if (!(buttons.At(button.x + button.width - 3 - 598, button.y + button.height / 2) ==
                  background))
                return false;
        }
        return true;
    }

    // Brings the window to its resting state, waits until it shows it and has handled everything
    // sent before, and counts its heap there.
    HeapCounts HeapAtRest()
    {
        x_.RequestClientSize(window_, kRestingSize);
        x_.MovePointer(At(kRestingPointer));
        x_.WaitForImage(Buttons(), "no button lit", NothingLit);
        // Each drawing leaves a note of its area in the toolkit until an Expose event later than
        // the drawing comes in (up to 64 notes, 2 to 3 blocks each): one such event clears them
        // all, whatever number the round left.
        x_.ExposeWhole(window_);
        x_.WaitForImage(Buttons(), "the buttons drawn again, none lit", [](const Image& now) {
            return NothingLit(now) && now.Count(now.DominantColour()) < now.pixels.size();
        });
        x_.Ping(window_, program_.get());
        return census_.Read();
    }

    void RunRound(int round)
    {
        for (int i = 0; i < kResizes; ++i) {
            const int step = round * kResizes + i;
            x_.RequestClientSize(window_, {400 + (step * 131) % 801, 160 + (step * 197) % 741});
        }
        x_.RequestClientSize(window_, kRestingSize);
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
    TempDir censusFolder_;
    HeapCensus census_{censusFolder_ / "heap-census"};
    XSession x_;
    std::unique_ptr<Process> program_;
    WindowId window_ = 0;
};

TEST_F(Storm, TheWindowStaysRightAndDoesNotGrow)
{
    std::vector<HeapCounts> heap;
    for (int round = 0; round < kRounds; ++round) {
        RunRound(round);
        heap.push_back(HeapAtRest());
        std::cout << "after round " << round + 1 << ": " << heap.back().blocks << " heap blocks, "
                  << heap.back().bytes << " bytes; peak resident set "
                  << ReadProcessMemory(program_->Pid()).peakResident << " KiB\n";
    }
    // Rounds 2 to 5 send 1,600 resizes, 8,000 pointer moves, 400 menus and 160 drags.
    EXPECT_LE(SmallestRoundGrowth(heap, &HeapCounts::blocks), kRoundBlockGrowthAllowed)
        << "heap blocks kept by every round after the first (the least of them)";
    EXPECT_LE(SmallestRoundGrowth(heap, &HeapCounts::bytes), kRoundByteGrowthAllowed)
        << "heap bytes kept by every round after the first (the least of them)";
    EXPECT_LE(heap.back().blocks - heap.front().blocks, kBlockGrowthAllowed)
        << "heap blocks held after round " << kRounds << " beyond those after round 1";
    EXPECT_LE(heap.back().bytes - heap.front().bytes, kByteGrowthAllowed)
        << "heap bytes held after round " << kRounds << " beyond those after round 1";

    // Laid out as designed: the list's tree view fills the list inside its 2-pixel frame, and
    // hovering "Start" and "Exit" lights exactly their designed rectangles.
    const Rect buttons = Buttons();
    for (const int index : {0, main_window_layout::kButtonCount - 1}) {
        const main_window_layout::Place place =
            main_window_layout::ButtonPlace(index, kRestingSize.width, kRestingSize.height);
        const Rect designed{place.x, place.y, place.width, place.height};
        const Image before = x_.WaitForImage(buttons, "no button lit", NothingLit);
        x_.MovePointer(At(designed.x + designed.width - 3, designed.y + designed.height / 2));
        const Image lit =
            x_.WaitForImage(buttons, "the hovered button's box",
                            [&](const Image& now) { return ChangedArea(before, now).width > 0; });
        const Rect changed = ChangedArea(before, lit);
        EXPECT_EQ((Rect{changed.x + 598, changed.y, changed.width, changed.height}), designed);
        x_.MovePointer(At(kRestingPointer));
    }

    // Still answering: Escape in the list closes it.
    x_.TapKey(XK_Escape);
    EXPECT_EQ(program_->WaitForExit(), ExitStatus::Exited(0));
}

} // namespace
