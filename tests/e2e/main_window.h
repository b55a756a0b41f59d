// What the end-to-end tests of the main window share: its title and sizes, the default style's
// colours and metrics, where the list and the buttons sit at a client size (the layout cases),
// and a fixture that starts the program and waits for its window.
#pragma once

#include "xdriver.h"

#include "../common/main_window_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace main_window {

using namespace xdriver;

inline constexpr const char* kTitle = "Corvanel";
inline constexpr Size kDesignedSize{699, 185};
inline constexpr Size kMinimumSize{400, 160};
// GTK's built-in default style, which every run here gets (no resource file, a home of its own).
inline constexpr Rgb kBackground = Rgb::FromHex(0xdcdad5);
inline constexpr Rgb kPrelight = Rgb::FromHex(0xeeebe7);
inline constexpr Rgb kActive = Rgb::FromHex(0xc4c2bd);
// The style's thickness of a button's frame.
inline constexpr int kButtonFrame = 2;
// Where a button's glyph starts, from the left of its content.
inline constexpr int kGlyphMargin = 11;
inline constexpr int kGlyphSize = 16;
// The etched frame around the list: its tree view's window starts inside it.
inline constexpr int kListFrame = 2;

// A command button: its caption and its place from the top.
struct Button
{
    const char* name;
    int index;

    // Its top at a client height of the layout cases.
    int top(int height) const { return main_window_layout::ButtonPlace(index, 0, height).y; }
};

inline constexpr Button kStart{main_window_layout::kButtonNames[0], 0};
inline constexpr Button kAdd{main_window_layout::kButtonNames[1], 1};
inline constexpr Button kEdit{main_window_layout::kButtonNames[2], 2};
inline constexpr Button kDelete{main_window_layout::kButtonNames[3], 3};
inline constexpr Button kOptions{main_window_layout::kButtonNames[4], 4};
inline constexpr Button kExit{main_window_layout::kButtonNames[5], 5};

// Top to bottom.
inline constexpr Button kButtons[] = {kStart, kAdd, kEdit, kDelete, kOptions, kExit};

// A button's rectangle in client coordinates at a client size of the layout cases.
inline Rect ButtonRect(const Button& button, Size client)
{
    const main_window_layout::Place place =
        main_window_layout::ButtonPlace(button.index, client.width, client.height);
    return {place.x, place.y, place.width, place.height};
}

// The list (its frame included) in client coordinates: anchored on all four sides.
inline Rect ListRect(Size client)
{
    const main_window_layout::Place place =
        main_window_layout::ListPlace(client.width, client.height);
    return {place.x, place.y, place.width, place.height};
}

// Inside the button's frame and left of its glyph: shows the box's colour, neither picture nor
// caption ever covers it.
inline Rect PlainPartOf(const Rect& button)
{
    return {button.x + kButtonFrame, button.y + kButtonFrame, kGlyphMargin,
            button.height - 2 * kButtonFrame};
}

// Where a button's glyph shows when the button is not pressed.
inline Rect GlyphPlaceOf(const Rect& button)
{
    const int contentHeight = button.height - 2 * kButtonFrame;
    return {button.x + kButtonFrame + kGlyphMargin,
            button.y + kButtonFrame + (contentHeight - kGlyphSize) / 2, kGlyphSize, kGlyphSize};
}

inline bool AllOf(const Image& image, Rgb colour)
{
    return image.Count(colour) == image.pixels.size();
}

// The committed sources. (Not found from __FILE__: the build maps source paths to relative ones.)
inline std::filesystem::path SourceFile(const std::string& relative)
{
    return std::filesystem::path(CORVANEL_SOURCE_DIR) / relative;
}

// Whether waiting for the main window includes waiting for its keyboard focus.
enum class Focus
{
    Awaited,
    // For a test that checks the focus itself.
    NotAwaited,
};

class MainWindowTest : public testing::Test
{
protected:
    // On the shared test display.
    MainWindowTest() = default;
    // On a display of the test's own under the window manager given, where it is installed; the
    // test skips itself where it is not.
    explicit MainWindowTest(WindowManager manager)
        : manager_(manager),
          display_(IsInstalled(manager) ? std::make_unique<PrivateDisplay>(kScreen) : nullptr),
          x_(display_ ? display_->Name() : std::string())
    {
        if (display_)
            display_->StartWindowManager(x_, manager);
    }

    void SetUp() override
    {
        if (manager_ && !display_)
            GTEST_SKIP() << NameOf(*manager_) << " is not installed on this release";
    }

    // With native windows GDK gives every widget window an X window of its own, so a widget's
    // place can be read from the window tree; otherwise GDK draws child windows itself.
    ProcessOptions Run(bool nativeWindows = false)
    {
        ProcessOptions options;
        options.program = CORVANEL_BINARY;
        options.setEnvironment["HOME"] = home_.Path().string();
        options.unsetEnvironment = {"GTK2_RC_FILES", "GTK_RC_FILES"};
        if (display_)
            options.setEnvironment["DISPLAY"] = display_->Name();
        if (nativeWindows)
            options.setEnvironment["GDK_NATIVE_WINDOWS"] = "1";
        else
            options.unsetEnvironment.push_back("GDK_NATIVE_WINDOWS");
        return options;
    }

    WindowId WaitForMainWindow(const Process& program, Focus focus = Focus::Awaited)
    {
        // Off the window, so that no button starts out hot.
        x_.MovePointer({0, 0});
        const WindowId window = x_.WaitForClientWindow({kTitle, program.Pid()}, &program);
        if (focus == Focus::Awaited)
            x_.WaitForKeyboardFocus(window, &program);
        return window;
    }

    Point OnScreen(WindowId window, Point inClient)
    {
        const Rect client = x_.ClientGeometry(window);
        return {client.x + inClient.x, client.y + inClient.y};
    }

    Rect OnScreen(WindowId window, const Rect& inClient)
    {
        return inClient.Translated(x_.ClientGeometry(window).Origin());
    }

    Image WaitUntilAll(WindowId window, const Rect& inClient, Rgb colour,
                       const std::string& awaited)
    {
        return x_.WaitForImage(OnScreen(window, inClient), awaited,
                               [&](const Image& image) { return AllOf(image, colour); });
    }

    // As large as the shared test display.
    static constexpr Size kScreen{1280, 1024};

    TempDir home_;
    std::optional<WindowManager> manager_;
    // Declared before the connection to it, which must close first.
    std::unique_ptr<PrivateDisplay> display_;
    XSession x_;
};

} // namespace main_window
