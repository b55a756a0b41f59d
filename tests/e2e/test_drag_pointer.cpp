// The pointer a drag from the list shows, under the desktop's cursor theme and size: the theme's
// own "no drop" pointer at its size nearest to the one the desktop asks for, whether the desktop's
// settings manager or the environment names them, and the program's own picture at that size where
// the theme has no such pointer. The pointer is read back from the server as it shows it.
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace main_window;
using namespace xdriver;

// The image of a cursor file (the cursor library's format) that the library shows for a size.
struct ThemeCursor
{
    Point hotspot;
    ArgbImage image;
};

std::uint32_t Little32(const std::string& data, std::size_t at)
{
    if (at + 4 > data.size())
        throw DriverError("A cursor file ends early");
    return std::uint32_t{static_cast<std::uint8_t>(data[at])} |
           std::uint32_t{static_cast<std::uint8_t>(data[at + 1])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(data[at + 2])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(data[at + 3])} << 24;
}

// The file starts "Xcur", its header's length, a version and the number of entries of its table;
// each entry gives a chunk's type, nominal size and place. An image chunk's header (nine 32-bit
// fields) gives its width, height and hotspot, then come its pixels. A theme has its pictures at
// the sizes it chose: the cursor library takes the first image of the nominal size nearest to the
// one asked for (of equally near ones the one listed first), as it is.
std::optional<ThemeCursor> ReadThemeCursor(const std::filesystem::path& file, int size)
{
    constexpr std::uint32_t kImageChunk = 0xfffd0002;
    const std::string data = ReadFile(file);
    if (data.compare(0, 4, "Xcur") != 0)
        throw DriverError(file.string() + " is no cursor file");
    const std::uint32_t entries = Little32(data, 12);
    const auto distance = [size](std::uint32_t nominal) {
        return std::abs(static_cast<long>(nominal) - size);
    };
    std::optional<std::size_t> nearest;
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        const std::size_t at = 16 + 12 * std::size_t{entry};
        if (Little32(data, at) == kImageChunk &&
            (!nearest || distance(Little32(data, at + 4)) < distance(Little32(data, *nearest + 4))))
            nearest = at;
    }
    if (!nearest)
        return std::nullopt;
    const std::size_t chunk = Little32(data, *nearest + 8);
    ThemeCursor cursor;
    cursor.image.width = static_cast<int>(Little32(data, chunk + 16));
    cursor.image.height = static_cast<int>(Little32(data, chunk + 20));
    cursor.hotspot = {static_cast<int>(Little32(data, chunk + 24)),
                      static_cast<int>(Little32(data, chunk + 28))};
    const std::size_t count = static_cast<std::size_t>(cursor.image.width) * cursor.image.height;
    for (std::size_t i = 0; i < count; ++i)
        cursor.image.pixels.push_back(Little32(data, chunk + 36 + 4 * i));
    return cursor;
}

// The program's own picture is drawn at 32 pixels with its tip at (1, 1).
constexpr int kOwnPictureSize = 32;
constexpr int kOwnTip = 1;

const std::filesystem::path kThemes = "/usr/share/icons";

struct PointerCase
{
    const char* name;
    // The desktop's settings (empty: no settings manager runs).
    std::string settings;
    std::map<std::string, std::string> environment;
    // Where the cursor library looks for themes: only these of the installed ones, so that no
    // other (not even the system's default) can lend the pointer. Empty: everywhere it looks.
    std::vector<std::string> themesOnly;
    // The theme's file that must be shown, or nothing for the program's own picture.
    std::optional<std::filesystem::path> themeFile;
    int size;
};

void PrintTo(const PointerCase& given, std::ostream* out)
{
    *out << given.name;
}

class DragPointer : public MainWindowTest, public testing::WithParamInterface<PointerCase>
{
};

TEST_P(DragPointer, IsTheCursorThemesNoDropPointerAtTheThemesSize)
{
    const PointerCase& given = GetParam();
    std::optional<SettingsManager> manager;
    if (!given.settings.empty())
        manager.emplace(x_, given.settings);
    ProcessOptions options = Run();
    // Nothing of the cursor library's settings of the session running the tests.
    for (const char* name : {"XCURSOR_THEME", "XCURSOR_SIZE", "XCURSOR_PATH", "XCURSOR_RESIZED"})
        if (!given.environment.contains(name))
            options.unsetEnvironment.emplace_back(name);
    for (const auto& [name, value] : given.environment)
        options.setEnvironment[name] = value;
    TempDir themes;
    if (!given.themesOnly.empty()) {
        for (const std::string& theme : given.themesOnly)
            std::filesystem::create_directory_symlink(kThemes / theme, themes / theme);
        options.setEnvironment["XCURSOR_PATH"] = themes.Path().string();
    }

    Process program(options);
    const WindowId window = WaitForMainWindow(program);
    x_.MovePointer(OnScreen(window, Point{kDesignedSize.width / 3, kDesignedSize.height / 2}));
    const CursorImage normal = x_.Cursor();
    x_.PressButton(MouseButton::Left);
    const CursorImage dragging = x_.WaitForCursorChange(normal.serial);

    if (given.themeFile) {
        const std::optional<ThemeCursor> expected = ReadThemeCursor(*given.themeFile, given.size);
        ASSERT_TRUE(expected) << given.themeFile->string() << " has no image";
        EXPECT_EQ((Size{dragging.image.width, dragging.image.height}),
                  (Size{expected->image.width, expected->image.height}))
            << "the theme's image nearest to " << given.size;
        EXPECT_EQ(dragging.hotspot, expected->hotspot);
        EXPECT_EQ(dragging.image.pixels, expected->image.pixels) << "the theme's picture";
    } else {
        EXPECT_EQ((Size{dragging.image.width, dragging.image.height}),
                  (Size{given.size, given.size}));
        const int tip = (2 * kOwnTip * given.size + kOwnPictureSize) / (2 * kOwnPictureSize);
        EXPECT_EQ(dragging.hotspot, (Point{tip, tip}));
        EXPECT_TRUE(HasSignRed(dragging.image)) << "the program's no-entry sign";
    }

    x_.ReleaseButton(MouseButton::Left);
    const CursorImage after = x_.WaitForCursorChange(dragging.serial);
    EXPECT_EQ(after.image.pixels, normal.image.pixels) << "the normal pointer is back";
    x_.TapKey(XK_Escape);
    EXPECT_EQ(program.WaitForExit(), ExitStatus::Exited(0));
    EXPECT_EQ(program.StandardError(), "");
}

std::string DesktopCursor(const char* theme, int size)
{
    return std::string("Gtk/CursorThemeName \"") + theme + "\"\nGtk/CursorThemeSize " +
           std::to_string(size) + "\n";
}

const std::filesystem::path kAdwaitaNoDrop = kThemes / "Adwaita/cursors/no-drop";
// Themes of the older naming call it after the drag that is refused.
const std::filesystem::path kDmzNoDrop = kThemes / "DMZ-White/cursors/dnd-none";

INSTANTIATE_TEST_SUITE_P(
    Themes, DragPointer,
    testing::Values(
        PointerCase{"FromTheDesktop24", DesktopCursor("Adwaita", 24), {}, {}, kAdwaitaNoDrop, 24},
        PointerCase{"FromTheDesktop48", DesktopCursor("Adwaita", 48), {}, {}, kAdwaitaNoDrop, 48},
        PointerCase{"FromTheDesktop64", DesktopCursor("Adwaita", 64), {}, {}, kAdwaitaNoDrop, 64},
        PointerCase{
            "OlderNamesFromTheDesktop", DesktopCursor("DMZ-White", 48), {}, {}, kDmzNoDrop, 48},
        PointerCase{"FromTheEnvironment",
                    "",
                    {{"XCURSOR_THEME", "DMZ-White"}, {"XCURSOR_SIZE", "24"}},
                    {},
                    kDmzNoDrop,
                    24},
        PointerCase{"ThemeWithoutIt24",
                    DesktopCursor("whiteglass", 24),
                    {},
                    {"whiteglass"},
                    std::nullopt,
                    24},
        PointerCase{"ThemeWithoutIt48",
                    DesktopCursor("whiteglass", 48),
                    {},
                    {"whiteglass"},
                    std::nullopt,
                    48},
        PointerCase{"ThemeWithoutItFromTheEnvironment64",
                    "",
                    {{"XCURSOR_THEME", "whiteglass"}, {"XCURSOR_SIZE", "64"}},
                    {"whiteglass"},
                    std::nullopt,
                    64}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
