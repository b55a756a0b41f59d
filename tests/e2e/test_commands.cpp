// What the main window does with the keyboard and the mouse: the keys that close it and those that
// do not, the Exit button and the buttons that only change their looks, closing from the title
// bar, the list's menu (where it opens, what closes it), the pointer a press in the list shows, and
// a held button or a drag that a menu takes the mouse from.
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace main_window;
using namespace xdriver;

// A spot of the form itself, between Start and Add, at the designed size.
Point BareFormSpot(Size client)
{
    return {client.width - 50, (8 + 22 + kAdd.top(client.height)) / 2};
}

// The middle of the list's rows.
Point ListSpot(Size client)
{
    return {(client.width - 104) / 2, client.height / 2 + 10};
}

// The program's own pointer picture as its resource states it: the hotspot as two 16-bit
// numbers, then an icon image whose header gives its width and twice its height (the mask's rows
// counted too).
struct OwnPointer
{
    Point hotspot;
    Size size;
};

OwnPointer ReadOwnPointer(const std::filesystem::path& file)
{
    const std::string data = ReadFile(file);
    if (data.size() < 16)
        throw DriverError(file.string() + " is no cursor resource");
    const auto little = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
        return static_cast<int>(value);
    };
    return {{little(0, 2), little(2, 2)}, {little(8, 4), little(12, 4) / 2}};
}

class Commands : public MainWindowTest
{
protected:
    using MainWindowTest::MainWindowTest;

    // Where the Menu key opens the list's menu: the top-left corner of its tree view's window.
    Point KeyboardMenuPoint(WindowId window)
    {
        return OnScreen(window, Point{8 + kListFrame, 8 + kListFrame});
    }

    // Opens the menu with a key and returns it once it shows.
    WindowId OpenMenuWith(const Process& program, const std::vector<KeySymbol>& modifiers,
                          KeySymbol key)
    {
        const std::vector<WindowId> before = x_.ViewablePopups();
        x_.TapCombination(modifiers, key);
        return x_.WaitForNewPopup(before, Deadline(), &program);
    }

    void CloseMenu(WindowId menu)
    {
        x_.TapKey(XK_Escape);
        x_.WaitUntilClosed(menu);
    }

    // Presses the left button in the list and returns the drag's pointer once it shows.
    CursorImage StartDragInList(WindowId window)
    {
        x_.MovePointer(OnScreen(window, ListSpot(kDesignedSize)));
        const CursorImage normal = x_.Cursor();
        x_.PressButton(MouseButton::Left);
        return x_.WaitForCursorChange(normal.serial);
    }

    // Either the window closed cleanly, or it is still there and Escape alone still ends it.
    void ExpectClosedOrStillRunning(const Process& program, WindowId window, bool closed)
    {
        if (closed) {
            EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
            EXPECT_EQ(program.StandardOutput(), "");
            EXPECT_EQ(program.StandardError(), "");
            return;
        }
        ExpectStillRunning(program, window);
        ExpectEscapeEnds(program);
    }

    // Proves that the program went on after everything sent before. Once it has answered a ping
    // it has handled that input; a program told to close then ends as soon as it has nothing left
    // to do, while one that goes on still has the focus in the list, opens the list's menu on the
    // Menu key, closes it on Escape and answers again.
    void ExpectStillRunning(const Process& program, WindowId window)
    {
        x_.Ping(window, &program);
        const WindowId menu = OpenMenuWith(program, {}, XK_Menu);
        EXPECT_EQ(x_.ClientGeometry(menu).Origin(), KeyboardMenuPoint(window));
        CloseMenu(menu);
        x_.Ping(window, &program);
        EXPECT_TRUE(x_.WindowIsViewable(window));
    }

    // Escape in the list, the one way out left after a check that the program went on.
    void ExpectEscapeEnds(const Process& program)
    {
        x_.TapKey(XK_Escape);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(program.StandardOutput(), "");
        EXPECT_EQ(program.StandardError(), "");
    }
};

// --- Keys in the list

struct KeyCase
{
    const char* name;
    std::vector<KeySymbol> modifiers;
    KeySymbol key;
    // A lock turned on for the key.
    std::optional<KeySymbol> lock;
    // The left mouse button held on the form while the key goes down.
    bool buttonHeld;
    bool closes;
};

void PrintTo(const KeyCase& given, std::ostream* out)
{
    *out << given.name;
}

class Keys : public Commands, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(Keys, OnlyEscapeWithoutModifiersClosesTheWindow)
{
    const KeyCase& given = GetParam();
    if (x_.CombinationIsGrabbed(given.modifiers, given.key))
        GTEST_SKIP() << "the window manager keeps " << given.name
                     << " for itself: the program never gets it";
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    if (given.lock)
        x_.SetLock(*given.lock, true);
    if (given.buttonHeld) {
        x_.MovePointer(OnScreen(window, BareFormSpot(kDesignedSize)));
        x_.PressButton(MouseButton::Left);
    }
    x_.TapCombination(given.modifiers, given.key);
    ExpectClosedOrStillRunning(program, window, given.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Keys,
    testing::Values(
        KeyCase{"Escape", {}, XK_Escape, std::nullopt, false, true},
        KeyCase{"EscapeWithCapsLock", {}, XK_Escape, XK_Caps_Lock, false, true},
        KeyCase{"EscapeWithNumLock", {}, XK_Escape, XK_Num_Lock, false, true},
        KeyCase{"EscapeWithAButtonHeld", {}, XK_Escape, std::nullopt, true, true},
        KeyCase{"ShiftEscape", {XK_Shift_L}, XK_Escape, std::nullopt, false, false},
        KeyCase{"ControlEscape", {XK_Control_L}, XK_Escape, std::nullopt, false, false},
        KeyCase{"AltEscape", {XK_Alt_L}, XK_Escape, std::nullopt, false, false},
        KeyCase{"LogoEscape", {XK_Super_L}, XK_Escape, std::nullopt, false, false},
        KeyCase{"Return", {}, XK_Return, std::nullopt, false, false},
        KeyCase{"Space", {}, XK_space, std::nullopt, false, false},
        KeyCase{"Letter", {}, XK_q, std::nullopt, false, false},
        KeyCase{"Delete", {}, XK_Delete, std::nullopt, false, false},
        KeyCase{"BackSpace", {}, XK_BackSpace, std::nullopt, false, false},
        KeyCase{"F1", {}, XK_F1, std::nullopt, false, false},
        KeyCase{"Down", {}, XK_Down, std::nullopt, false, false},
        // The toolkit's own keys in a list: none may show anything, take the focus
        // out of the list or keep the next Escape.
        KeyCase{"ControlF", {XK_Control_L}, XK_f, std::nullopt, false, false},
        KeyCase{"Tab", {}, XK_Tab, std::nullopt, false, false},
        KeyCase{"ShiftTab", {XK_Shift_L}, XK_Tab, std::nullopt, false, false},
        KeyCase{"ControlTab", {XK_Control_L}, XK_Tab, std::nullopt, false, false},
        KeyCase{"ControlShiftTab", {XK_Control_L, XK_Shift_L}, XK_Tab, std::nullopt, false, false},
        KeyCase{"ControlF1", {XK_Control_L}, XK_F1, std::nullopt, false, false},
        KeyCase{"ShiftF1", {XK_Shift_L}, XK_F1, std::nullopt, false, false},
        KeyCase{"ControlA", {XK_Control_L}, XK_a, std::nullopt, false, false},
        KeyCase{"ControlEnd", {XK_Control_L}, XK_End, std::nullopt, false, false},
        KeyCase{"ShiftRight", {XK_Shift_L}, XK_Right, std::nullopt, false, false},
        KeyCase{"Slash", {}, XK_slash, std::nullopt, false, false}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The list has no search: neither its key nor typing opens anything, and Escape still ends the
// program at once.
TEST_F(Commands, ControlFThenEscapeEndsTheProgram)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const std::vector<WindowId> before = x_.ViewablePopups();
    x_.TapCombination({XK_Control_L}, XK_f);
    x_.Ping(window, &program);
    EXPECT_EQ(x_.ViewablePopups(), before);
    ExpectEscapeEnds(program);
}

TEST_F(Commands, TypingInTheListOpensNothing)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const std::vector<WindowId> before = x_.ViewablePopups();
    for (const KeySymbol letter : {XK_v, XK_m, XK_n, XK_a, XK_m, XK_e, XK_1})
        x_.TapKey(letter);
    x_.TapCombination({XK_Shift_L}, XK_d);
    x_.Ping(window, &program);
    EXPECT_EQ(x_.ViewablePopups(), before);
    ExpectStillRunning(program, window);
    ExpectEscapeEnds(program);
}

// --- The Exit button

enum class Spot
{
    OnExit,
    Outside,
};

struct ExitCase
{
    const char* name;
    Spot press;
    // Where the pointer goes while the button is held, in order; the release happens at the last.
    std::vector<Spot> moves;
    bool closes;
};

void PrintTo(const ExitCase& given, std::ostream* out)
{
    *out << given.name;
}

class ExitButton : public Commands, public testing::WithParamInterface<ExitCase>
{
protected:
    Point Where(WindowId window, Spot spot)
    {
        if (spot == Spot::Outside)
            return OnScreen(window, BareFormSpot(kDesignedSize));
        return OnScreen(window, PlainPartOf(ButtonRect(kExit, kDesignedSize))).Center();
    }
};

TEST_P(ExitButton, ClosesOnAReleaseOnItAfterAPressOnIt)
{
    const ExitCase& given = GetParam();
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const Rect plain = PlainPartOf(ButtonRect(kExit, kDesignedSize));
    x_.MovePointer(Where(window, given.press));
    x_.PressButton(MouseButton::Left);
    if (given.press == Spot::OnExit) {
        // Drawn pressed: the press is handled, and it did not close the window.
        WaitUntilAll(window, plain, kActive, "Exit to look pressed");
        EXPECT_FALSE(program.ExitedStatus());
    }
    for (const Spot spot : given.moves)
        x_.MovePointer(Where(window, spot));
    x_.ReleaseButton(MouseButton::Left);
    ExpectClosedOrStillRunning(program, window, given.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ExitButton,
    testing::Values(ExitCase{"PressAndReleaseOnIt", Spot::OnExit, {}, true},
                    ExitCase{
                        "OutAndBackInWhileHeld", Spot::OnExit, {Spot::Outside, Spot::OnExit}, true},
                    ExitCase{"ReleasedOutside", Spot::OnExit, {Spot::Outside}, false},
                    ExitCase{"PressedOutside", Spot::Outside, {Spot::OnExit}, false}),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- The other buttons

TEST_F(Commands, TheOtherButtonsOnlyLightUpWhenClicked)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    for (const Button& button : {kStart, kAdd, kEdit, kDelete, kOptions}) {
        SCOPED_TRACE(button.name);
        const Rect plain = PlainPartOf(ButtonRect(button, kDesignedSize));
        x_.MovePointer(OnScreen(window, plain).Center());
        x_.Click();
        WaitUntilAll(window, plain, kPrelight, "the clicked button to look hot");
        ExpectStillRunning(program, window);
    }
    ExpectEscapeEnds(program);
}

TEST_F(Commands, AButtonsLookFollowsThePointerWhileTheMouseIsHeld)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const Rect plain = PlainPartOf(ButtonRect(kStart, kDesignedSize));
    const Point on = OnScreen(window, plain).Center();
    const Point off = OnScreen(window, BareFormSpot(kDesignedSize));
    x_.MovePointer(on);
    WaitUntilAll(window, plain, kPrelight, "hovered: hot");
    x_.PressButton(MouseButton::Left);
    WaitUntilAll(window, plain, kActive, "held on it: pressed");
    x_.MovePointer(off);
    WaitUntilAll(window, plain, kBackground, "held, pointer away: normal");
    x_.MovePointer(on);
    WaitUntilAll(window, plain, kActive, "held, pointer back: pressed");
    x_.ReleaseButton(MouseButton::Left);
    WaitUntilAll(window, plain, kPrelight, "released on it: hot");
    x_.PressButton(MouseButton::Left);
    WaitUntilAll(window, plain, kActive, "held again: pressed");
    x_.MovePointer(off);
    x_.ReleaseButton(MouseButton::Left);
    WaitUntilAll(window, plain, kBackground, "released away from it: normal");
    ExpectStillRunning(program, window);
}

// --- Closing from the title bar

TEST_F(Commands, TheTitleBarsCloseEndsTheProgramAsExitDoes)
{
    for (int requests : {1, 2}) {
        SCOPED_TRACE(std::to_string(requests) + " close requests");
        Process program(Run());
        const WindowId window = WaitForMainWindow(program);
        for (int i = 0; i < requests; ++i)
            x_.Close(window);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(program.StandardOutput(), "");
        EXPECT_EQ(program.StandardError(), "");
    }
}

// --- The list's menu

TEST_F(Commands, ARightPressInTheListOpensTheMenuAtThePointerBeforeTheRelease)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    for (const Point spot : {ListSpot(kDesignedSize), Point{30, 60}, Point{500, 170}}) {
        const Point pointer = OnScreen(window, spot);
        x_.MovePointer(pointer);
        const std::vector<WindowId> before = x_.ViewablePopups();
        x_.PressButton(MouseButton::Right);
        const WindowId menu = x_.WaitForNewPopup(before, Deadline(), &program);
        EXPECT_EQ(x_.ClientGeometry(menu).Origin(), pointer);
        x_.ReleaseButton(MouseButton::Right);
        EXPECT_TRUE(x_.WindowIsViewable(menu)) << "a release where it opened keeps it open";
        CloseMenu(menu);
    }
    ExpectStillRunning(program, window);
}

struct MenuKeyCase
{
    const char* name;
    std::vector<KeySymbol> modifiers;
    KeySymbol key;
};

void PrintTo(const MenuKeyCase& given, std::ostream* out)
{
    *out << given.name;
}

class MenuKeys : public Commands, public testing::WithParamInterface<MenuKeyCase>
{
};

TEST_P(MenuKeys, OpenTheMenuAtTheListsTopLeftCorner)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    // Wherever the pointer is.
    x_.MovePointer(OnScreen(window, ListSpot(kDesignedSize)));
    const WindowId menu = OpenMenuWith(program, GetParam().modifiers, GetParam().key);
    EXPECT_EQ(x_.ClientGeometry(menu).Origin(), KeyboardMenuPoint(window));
    CloseMenu(menu);
    ExpectEscapeEnds(program);
}

INSTANTIATE_TEST_SUITE_P(Commands, MenuKeys,
                         testing::Values(MenuKeyCase{"Menu", {}, XK_Menu},
                                         MenuKeyCase{"ShiftF10", {XK_Shift_L}, XK_F10}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Commands, NearTheScreensBottomTheMenuMovesUpToFit)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const Size screen = x_.ScreenSize();
    const Rect frame = x_.FrameGeometry(window);
    x_.RequestPosition(window, {frame.x, screen.height - frame.height});
    x_.WaitUntil("the window to reach the screen's bottom", [&] {
        return x_.FrameGeometry(window).y + x_.FrameGeometry(window).height == screen.height;
    });
    const Point pointer = OnScreen(window, Point{200, kDesignedSize.height - 12});
    x_.MovePointer(pointer);
    const std::vector<WindowId> before = x_.ViewablePopups();
    x_.PressButton(MouseButton::Right);
    const WindowId menu = x_.WaitForNewPopup(before, Deadline(), &program);
    const Rect placed = x_.ClientGeometry(menu);
    ASSERT_GT(pointer.y + placed.height, screen.height) << "the menu would fit below the pointer";
    EXPECT_EQ(placed.x, pointer.x);
    EXPECT_EQ(placed.y + placed.height, screen.height);
    x_.ReleaseButton(MouseButton::Right);
    CloseMenu(menu);
    ExpectEscapeEnds(program);
}

TEST_F(Commands, ARightPressOnAButtonOrTheBareFormOpensNothing)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const std::vector<Point> spots = {
        OnScreen(window, PlainPartOf(ButtonRect(kStart, kDesignedSize))).Center(),
        OnScreen(window, PlainPartOf(ButtonRect(kExit, kDesignedSize))).Center(),
        OnScreen(window, BareFormSpot(kDesignedSize))};
    for (const Point spot : spots) {
        x_.MovePointer(spot);
        x_.Click(MouseButton::Right);
        // Had the press opened a menu, the Menu key would go to that one and open none at the
        // list.
        ExpectStillRunning(program, window);
        EXPECT_TRUE(x_.ViewablePopups().empty());
    }
    ExpectEscapeEnds(program);
}

TEST_F(Commands, EscapeClosesTheOpenMenuOnlyAndThenTheWindow)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const WindowId menu = OpenMenuWith(program, {}, XK_Menu);
    CloseMenu(menu);
    ExpectStillRunning(program, window);
    ExpectEscapeEnds(program);
}

enum class Choice
{
    ClickFirst,
    ClickSecond,
    Keyboard,
};

class MenuChoice : public Commands, public testing::WithParamInterface<Choice>
{
};

TEST_P(MenuChoice, ClosesOnlyTheMenu)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const WindowId menu = OpenMenuWith(program, {}, XK_Menu);
    const Rect placed = x_.ClientGeometry(menu);
    // Two items of one height share the menu.
    switch (GetParam()) {
    case Choice::ClickFirst:
        x_.MovePointer({placed.x + placed.width / 2, placed.y + placed.height / 4});
        x_.Click();
        break;
    case Choice::ClickSecond:
        x_.MovePointer({placed.x + placed.width / 2, placed.y + placed.height * 3 / 4});
        x_.Click();
        break;
    case Choice::Keyboard:
        x_.TapKey(XK_Down);
        x_.TapKey(XK_Return);
        break;
    }
    x_.WaitUntilClosed(menu);
    ExpectStillRunning(program, window);
    ExpectEscapeEnds(program);
}

INSTANTIATE_TEST_SUITE_P(Commands, MenuChoice,
                         testing::Values(Choice::ClickFirst, Choice::ClickSecond, Choice::Keyboard),
                         [](const auto& instance) {
                             switch (instance.param) {
                             case Choice::ClickFirst:
                                 return std::string("ClickMoveUp");
                             case Choice::ClickSecond:
                                 return std::string("ClickMoveDown");
                             case Choice::Keyboard:
                                 return std::string("Keyboard");
                             }
                             return std::string();
                         });

// --- A press in the list: the drag's pointer

// No cursor theme at all, and the size the program's own picture is drawn at: the drag shows the
// picture itself. (Themes and sizes: test_drag_pointer.cpp.)
ProcessOptions WithoutCursorThemes(ProcessOptions options, const TempDir& noThemes)
{
    options.setEnvironment["XCURSOR_PATH"] = noThemes.Path().string();
    options.setEnvironment["XCURSOR_SIZE"] = "32";
    options.unsetEnvironment.emplace_back("XCURSOR_THEME");
    return options;
}

TEST_F(Commands, ALeftPressInTheListShowsTheNoDropPointerUntilTheRelease)
{
    const TempDir noThemes;
    Process program(WithoutCursorThemes(Run(), noThemes));
    const WindowId window = WaitForMainWindow(program);
    x_.MovePointer(OnScreen(window, ListSpot(kDesignedSize)));
    const CursorImage normal = x_.Cursor();
    // No movement: the press alone starts the drag.
    x_.PressButton(MouseButton::Left);
    const CursorImage dragging = x_.WaitForCursorChange(normal.serial);
    const OwnPointer own = ReadOwnPointer(SourceFile("resources/cursors/crNoDrop.bin"));
    EXPECT_EQ(dragging.hotspot, own.hotspot);
    EXPECT_EQ((Size{dragging.image.width, dragging.image.height}), own.size);
    EXPECT_TRUE(HasSignRed(dragging.image)) << "the no-entry sign";
    EXPECT_FALSE(HasSignRed(normal.image));
    x_.ReleaseButton(MouseButton::Left);
    const CursorImage after = x_.WaitForCursorChange(dragging.serial);
    EXPECT_EQ(after.hotspot, normal.hotspot);
    EXPECT_EQ(after.image.pixels, normal.image.pixels) << "the normal pointer is back";
    ExpectStillRunning(program, window);
    ExpectEscapeEnds(program);
}

// The program decodes every picture it embeds itself; none goes through the toolkit's image
// loaders, some built into its picture library, others modules loaded per format (and where a
// loader runs each decode in a sandboxed helper, that helper cannot start everywhere and says so
// on standard error). So the program imports none of the loading functions, and after the drag
// has shown its own pointer and the menu its pictures, no loader module is in the process.
TEST_F(Commands, TheProgramsOwnPicturesNeedNoImageLoader)
{
    ProcessOptions symbols;
    symbols.program = "/usr/bin/nm";
    symbols.arguments = {"--dynamic", "--undefined-only", CORVANEL_BINARY};
    Process listing(symbols);
    ASSERT_EQ(listing.WaitForExit(), ExitStatus::Exited(0));
    const std::string imported = listing.StandardOutput();
    ASSERT_NE(imported.find("gdk_pixbuf_new"), std::string::npos) << imported;
    EXPECT_FALSE(std::regex_search(
        imported,
        std::regex(
            "gdk_pixbuf_(loader_|new_from_(file|stream|resource|xpm_data)|animation_new_from_)"
            "|_from_file")))
        << imported;

    const TempDir noThemes;
    Process program(WithoutCursorThemes(Run(), noThemes));
    const WindowId window = WaitForMainWindow(program);
    StartDragInList(window);
    x_.ReleaseButton(MouseButton::Left);
    ExpectStillRunning(program, window);
    const std::string maps = ReadFile("/proc/" + std::to_string(program.Pid()) + "/maps");
    ASSERT_NE(maps.find("libgdk_pixbuf"), std::string::npos) << "the maps of the program";
    EXPECT_EQ(maps.find("pixbufloader"), std::string::npos) << maps;
    ExpectEscapeEnds(program);
}

TEST_F(Commands, NoButtonLightsUpDuringADrag)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    StartDragInList(window);
    const Rect plain = PlainPartOf(ButtonRect(kStart, kDesignedSize));
    x_.MovePointer(OnScreen(window, plain).Center());
    // A taller window makes the program draw Exit anew further down, after it has handled the
    // pointer's arrival on Start: once Exit shows there, Start shows the look it has.
    const Size taller{kDesignedSize.width, kDesignedSize.height + 60};
    ASSERT_EQ(x_.RequestClientSize(window, taller).Extent(), taller);
    const Rect exitGlyph = GlyphPlaceOf(ButtonRect(kExit, taller));
    x_.WaitForImage(OnScreen(window, exitGlyph), "Exit to be drawn at its new place",
                    [](const Image& image) { return !AllOf(image, kBackground); });
    EXPECT_TRUE(AllOf(x_.Capture(OnScreen(window, plain)), kBackground))
        << "Start lit up during the drag";
    // Once the drag ends, the button under the pointer does light up.
    x_.ReleaseButton(MouseButton::Left);
    WaitUntilAll(window, plain, kPrelight, "Start to light up after the drag");
    ExpectStillRunning(program, window);
    ExpectEscapeEnds(program);
}

TEST_F(Commands, EscapeDuringADragClosesTheWindow)
{
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    StartDragInList(window);
    x_.TapKey(XK_Escape);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardOutput(), "");
    x_.ReleaseButton(MouseButton::Left);
}

// A drag's grab hands the list presses made anywhere: one off the list still opens nothing, and
// ends the drag as a right press in the list does.
TEST_F(Commands, ARightPressOffTheListDuringADragOpensNothing)
{
    const TempDir noThemes;
    Process program(WithoutCursorThemes(Run(), noThemes));
    const WindowId window = WaitForMainWindow(program);
    const CursorImage dragging = StartDragInList(window);
    x_.MovePointer(OnScreen(window, PlainPartOf(ButtonRect(kStart, kDesignedSize))).Center());
    x_.Click(MouseButton::Right);
    const CursorImage after = x_.WaitForCursorChange(dragging.serial);
    EXPECT_FALSE(HasSignRed(after.image)) << "the drag went on";
    x_.ReleaseButton(MouseButton::Left);
    ExpectStillRunning(program, window);
    EXPECT_TRUE(x_.ViewablePopups().empty());
    ExpectEscapeEnds(program);
}

// --- The mouse taken from a held button or a drag

// What holds the mouse when the list's menu takes it.
enum class Holder
{
    // The left button held on Exit: a release there would close the window.
    ExitButton,
    // The left button held in the list: a drag with its no-drop pointer.
    DragInList,
};

struct GrabLossCase
{
    const char* name;
    Holder holder;
};

void PrintTo(const GrabLossCase& given, std::ostream* out)
{
    *out << given.name;
}

class GrabLoss : public Commands, public testing::WithParamInterface<GrabLossCase>
{
};

TEST_P(GrabLoss, EndsThePressWithoutAClickAndItsPointerGoes)
{
    const GrabLossCase& given = GetParam();
    const TempDir noThemes;
    Process program(WithoutCursorThemes(Run(), noThemes));
    const WindowId window = WaitForMainWindow(program);
    const Rect exitPlain = PlainPartOf(ButtonRect(kExit, kDesignedSize));
    const Point pressed = given.holder == Holder::ExitButton
                              ? OnScreen(window, exitPlain).Center()
                              : OnScreen(window, ListSpot(kDesignedSize));
    x_.MovePointer(pressed);
    const CursorImage normal = x_.Cursor();
    x_.PressButton(MouseButton::Left);
    CursorImage held = normal;
    if (given.holder == Holder::ExitButton) {
        WaitUntilAll(window, exitPlain, kActive, "Exit to look pressed");
    } else {
        held = x_.WaitForCursorChange(normal.serial);
        ASSERT_TRUE(HasSignRed(held.image)) << "the drag's no-drop pointer";
    }

    // The list keeps the keyboard focus: its menu opens and takes the mouse.
    const WindowId menu = OpenMenuWith(program, {}, XK_Menu);
    // Once the program has answered, it has seen the press lose the mouse; the menu keeps it.
    x_.Ping(window, &program);
    EXPECT_TRUE(x_.PointerIsGrabbed()) << "the menu lost the pointer";
    if (given.holder == Holder::ExitButton) {
        WaitUntilAll(window, exitPlain, kBackground, "Exit to give up its pressed look");
    } else {
        const CursorImage during = x_.WaitForCursorChange(held.serial);
        EXPECT_FALSE(HasSignRed(during.image)) << "the drag's pointer stayed with the menu open";
    }
    CloseMenu(menu);
    // Released where the press began: on Exit that would be a click, had the press survived.
    x_.ReleaseButton(MouseButton::Left);
    ExpectStillRunning(program, window);
    EXPECT_FALSE(HasSignRed(x_.Cursor().image)) << "the drag's pointer came back";
    ExpectEscapeEnds(program);
}

INSTANTIATE_TEST_SUITE_P(Commands, GrabLoss,
                         testing::Values(GrabLossCase{"HeldExitButton", Holder::ExitButton},
                                         GrabLossCase{"DragInTheList", Holder::DragInList}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// --- The commands under the window managers users run

// Each window manager takes the focus, and may raise the window, on a press in its own way: some
// through a grab of their own that lets the press through to the program afterwards.
enum class Use
{
    Escape,
    ExitButton,
    CloseRequest,
    MenuByMouse,
    MenuByKey,
    DragPointer,
    // The right button pressed in the list while the left one is held there.
    RightPressDuringADrag,
    // The right press follows a left click at once, before the program has handled the click.
    RightPressAfterALeftClick,
    // The click and the press reach the program together: it was stopped while they were made.
    RightPressAfterALeftClickWhileBusy,
    // The drag has begun; the left release and the right press reach the program together.
    RightPressAfterALeftReleaseWhileBusy,
};

struct UseCase
{
    const char* name;
    Use use;
};

struct ManagerCase
{
    const char* name;
    WindowManager manager;
};

void PrintTo(const UseCase& given, std::ostream* out)
{
    *out << given.name;
}

void PrintTo(const ManagerCase& given, std::ostream* out)
{
    *out << given.name;
}

using ManagedUse = std::tuple<ManagerCase, UseCase>;

class UnderWindowManagers : public Commands, public testing::WithParamInterface<ManagedUse>
{
protected:
    UnderWindowManagers() : Commands(std::get<0>(GetParam()).manager) {}

    // The right press that follows a left one in the list opens the menu at the pointer, and the
    // drag that the left press began is over.
    void ExpectRightPressOpensTheMenu(Process& program, WindowId window, Use use)
    {
        const Point pointer = OnScreen(window, ListSpot(kDesignedSize));
        x_.MovePointer(pointer);
        const std::vector<WindowId> before = x_.ViewablePopups();
        switch (use) {
        case Use::RightPressDuringADrag:
            StartDragInList(window);
            x_.PressButton(MouseButton::Right);
            break;
        case Use::RightPressAfterALeftClick:
            x_.Click();
            x_.PressButton(MouseButton::Right);
            break;
        case Use::RightPressAfterALeftClickWhileBusy:
            ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
            x_.Click();
            x_.PressButton(MouseButton::Right);
            ASSERT_EQ(kill(program.Pid(), SIGCONT), 0);
            break;
        default:
            StartDragInList(window);
            ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
            x_.ReleaseButton(MouseButton::Left);
            x_.PressButton(MouseButton::Right);
            ASSERT_EQ(kill(program.Pid(), SIGCONT), 0);
            break;
        }
        const WindowId menu = x_.WaitForNewPopup(before, Deadline(), &program);
        EXPECT_EQ(x_.ClientGeometry(menu).Origin(), pointer);
        EXPECT_FALSE(HasSignRed(x_.Cursor().image)) << "the drag's pointer stayed with the menu";
        x_.ReleaseButton(MouseButton::Right);
        if (use == Use::RightPressDuringADrag)
            x_.ReleaseButton(MouseButton::Left);
        x_.Ping(window, &program);
        EXPECT_TRUE(x_.WindowIsViewable(menu)) << "a release where it opened keeps it open";
        CloseMenu(menu);
        ExpectStillRunning(program, window);
        EXPECT_FALSE(HasSignRed(x_.Cursor().image)) << "the drag's pointer came back";
        ExpectEscapeEnds(program);
    }
};

TEST_P(UnderWindowManagers, TheCommandsActAsTheyDoAlone)
{
    const Use use = std::get<1>(GetParam()).use;
    const TempDir noThemes;
    Process program(WithoutCursorThemes(Run(), noThemes));
    const WindowId window = WaitForMainWindow(program);
    switch (use) {
    case Use::Escape:
        ExpectEscapeEnds(program);
        break;
    case Use::ExitButton:
        x_.MovePointer(OnScreen(window, PlainPartOf(ButtonRect(kExit, kDesignedSize))).Center());
        x_.Click();
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(program.StandardError(), "");
        break;
    case Use::CloseRequest:
        x_.Close(window);
        EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
        EXPECT_EQ(program.StandardError(), "");
        break;
    case Use::MenuByMouse: {
        const Point pointer = OnScreen(window, ListSpot(kDesignedSize));
        x_.MovePointer(pointer);
        const std::vector<WindowId> before = x_.ViewablePopups();
        PressRecord presses(x_);
        x_.PressButton(MouseButton::Right);
        const WindowId menu = x_.WaitForNewPopup(before, Deadline(), &program);
        EXPECT_EQ(x_.ClientGeometry(menu).Origin(), pointer);
        // Seen from outside, the press reached the program's window, whatever the window manager
        // saw of it first.
        const std::vector<PressRecord::Delivery> reached = presses.TakePresses(MouseButton::Right);
        EXPECT_TRUE(presses.Reached(reached, window))
            << reached.size() << " clients received the press, not the program";
        x_.ReleaseButton(MouseButton::Right);
        CloseMenu(menu);
        ExpectStillRunning(program, window);
        ExpectEscapeEnds(program);
        break;
    }
    case Use::MenuByKey: {
        const WindowId menu = OpenMenuWith(program, {}, XK_Menu);
        EXPECT_EQ(x_.ClientGeometry(menu).Origin(), KeyboardMenuPoint(window));
        CloseMenu(menu);
        ExpectEscapeEnds(program);
        break;
    }
    case Use::DragPointer: {
        x_.MovePointer(OnScreen(window, ListSpot(kDesignedSize)));
        const CursorImage normal = x_.Cursor();
        const CursorImage dragging = StartDragInList(window);
        EXPECT_TRUE(HasSignRed(dragging.image)) << "the no-drop pointer";
        x_.ReleaseButton(MouseButton::Left);
        const CursorImage after = x_.WaitForCursorChange(dragging.serial);
        EXPECT_EQ(after.image.pixels, normal.image.pixels) << "the normal pointer is back";
        ExpectStillRunning(program, window);
        ExpectEscapeEnds(program);
        break;
    }
    case Use::RightPressDuringADrag:
    case Use::RightPressAfterALeftClick:
    case Use::RightPressAfterALeftClickWhileBusy:
    case Use::RightPressAfterALeftReleaseWhileBusy:
        ExpectRightPressOpensTheMenu(program, window, use);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnderWindowManagers,
    testing::Combine(
        testing::Values(ManagerCase{"Openbox", WindowManager::Openbox},
                        ManagerCase{"Metacity", WindowManager::Metacity},
                        ManagerCase{"Xfwm4", WindowManager::Xfwm4}),
        testing::Values(
            UseCase{"Escape", Use::Escape}, UseCase{"ExitButton", Use::ExitButton},
            UseCase{"CloseRequest", Use::CloseRequest}, UseCase{"MenuByMouse", Use::MenuByMouse},
            UseCase{"MenuByKey", Use::MenuByKey}, UseCase{"DragPointer", Use::DragPointer},
            UseCase{"RightPressDuringADrag", Use::RightPressDuringADrag},
            UseCase{"RightPressAfterALeftClick", Use::RightPressAfterALeftClick},
            UseCase{"RightPressAfterALeftClickWhileBusy", Use::RightPressAfterALeftClickWhileBusy},
            UseCase{"RightPressAfterALeftReleaseWhileBusy",
                    Use::RightPressAfterALeftReleaseWhileBusy})),
    [](const auto& instance) {
        return std::string(std::get<0>(instance.param).name) + "_" +
               std::get<1>(instance.param).name;
    });

} // namespace
