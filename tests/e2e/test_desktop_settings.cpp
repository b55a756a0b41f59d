// The window under a desktop settings manager, as desktop sessions run one: a change of the
// desktop's theme, font, antialiasing, hinting or resolution while the program runs, and a
// manager that starts after the program, each leave the window exactly as a fresh start under the
// new settings shows it.
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

using namespace main_window;
using namespace xdriver;

// Where a button's caption shows, whatever the font's size.
Rect CaptionPlaceOf(const Rect& button)
{
    const int captionLeft = kButtonFrame + kGlyphMargin + kGlyphSize;
    return {button.x + captionLeft, button.y + kButtonFrame, button.width - captionLeft,
            button.height - 2 * kButtonFrame};
}

// The lower half of the list's rows: blank but for the focus the list shows while it has it.
Rect ListFocusPlace()
{
    const Rect list = ListRect(kDesignedSize);
    return {list.x + kListFrame, list.y + list.height / 2, list.width - 2 * kListFrame,
            list.height / 2 - kListFrame};
}

struct SettingsCase
{
    const char* name;
    // The settings when the program starts; none: no settings manager runs yet.
    std::optional<std::string> before;
    std::string after;
};

void PrintTo(const SettingsCase& given, std::ostream* out)
{
    *out << given.name;
}

class LiveSettings : public MainWindowTest, public testing::WithParamInterface<SettingsCase>
{
protected:
    // The client area once the window is drawn whole: every caption and the list's focus show,
    // and a capture after the program has answered a ping (by then it has finished any drawing
    // begun before) shows the same.
    Image WaitUntilDrawn(const Process& program, WindowId window)
    {
        const Rect client = x_.ClientGeometry(window);
        const auto whole = [](const Image& image) {
            if (image.Crop(ListFocusPlace()).DistinctColours() < 2)
                return false;
            for (const Button& button : kButtons)
                if (image.Crop(CaptionPlaceOf(ButtonRect(button, kDesignedSize)))
                        .DistinctColours() < 2)
                    return false;
            return true;
        };
        const Deadline deadline;
        Image drawn =
            x_.WaitForImage(client, "every caption and the list's focus", whole, deadline);
        for (;;) {
            if (deadline.Expired())
                throw deadline.TimedOut("the window to stop changing");
            x_.Ping(window, &program, deadline);
            Image again = x_.WaitForImage(client, "the window drawn whole", whole, deadline);
            if (again.pixels == drawn.pixels)
                return again;
            drawn = std::move(again);
        }
    }
};

TEST_P(LiveSettings, TheWindowBecomesWhatAFreshStartUnderTheNewSettingsShows)
{
    const SettingsCase& given = GetParam();
    Image fresh;
    {
        SettingsManager manager(x_, given.after);
        Process program(Run());
        const WindowId window = WaitForMainWindow(program);
        fresh = WaitUntilDrawn(program, window);
        x_.TapKey(XK_Escape);
        ASSERT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    }

    std::optional<SettingsManager> manager;
    if (given.before)
        manager.emplace(x_, *given.before);
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const Image started = WaitUntilDrawn(program, window);
    ASSERT_NE(started.pixels, fresh.pixels) << "the settings change nothing that shows";
    if (manager)
        manager->Change(given.after);
    else
        manager.emplace(x_, given.after);

    Image shown;
    try {
        x_.WaitForImage(x_.ClientGeometry(window), "the window of a fresh start",
                        [&](const Image& image) {
                            shown = image;
                            return image.pixels == fresh.pixels;
                        });
    } catch (const DriverError& failure) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shown.pixels.size() && i < fresh.pixels.size(); ++i)
            differing += shown.pixels[i] != fresh.pixels[i] ? 1 : 0;
        FAIL() << failure.what() << ": " << differing << " pixels differ";
    }
    x_.TapKey(XK_Escape);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardError(), "");
}

// The resolution in 1024ths of a dot per inch.
const std::string kDpi96 = "Xft/DPI 98304\n";
const std::string kDpi144 = "Xft/DPI 147456\n";

INSTANTIATE_TEST_SUITE_P(
    Desktop, LiveSettings,
    testing::Values(
        SettingsCase{"ResolutionGrows", kDpi96, kDpi144},
        SettingsCase{"ResolutionShrinks", kDpi144, kDpi96},
        SettingsCase{"Theme", "Net/ThemeName \"Raleigh\"\n", "Net/ThemeName \"Clearlooks\"\n"},
        SettingsCase{"Font", "Gtk/FontName \"Sans 10\"\n", "Gtk/FontName \"Serif Italic 12\"\n"},
        SettingsCase{"Antialiasing", "Xft/Antialias 1\n", "Xft/Antialias 0\n"},
        SettingsCase{"Hinting", "Xft/Hinting 0\nXft/HintStyle \"hintnone\"\n",
                     "Xft/Hinting 1\nXft/HintStyle \"hintfull\"\n"},
        SettingsCase{"Subpixels", "Xft/RGBA \"none\"\n", "Xft/RGBA \"rgb\"\n"},
        SettingsCase{"ManagerStartsAfterTheProgram", std::nullopt,
                     kDpi144 + "Gtk/FontName \"Serif 11\"\nNet/ThemeName \"Clearlooks\"\n"}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
