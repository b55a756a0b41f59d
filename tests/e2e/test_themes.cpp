// The buttons under the toolkit themes users have: each look of a flat button against what the
// theme itself draws for a tool button (a plain-GTK program paints it: the oracle), the contrast
// of the captions, the theme's font, and themes that are broken.
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace main_window;
using namespace xdriver;

// The glyph and the caption start this far from the button's left; its frame is at most this
// thick. Everything else in a button shows only the theme's box (or the form's background).
constexpr int kGlyphLeft = kGlyphMargin;
constexpr int kCaptionLeft = 31;
constexpr int kFrameBand = 2;

// Where the caption lies: right of the glyph, inside the frame.
Rect CaptionBand(const Rect& button)
{
    return {button.x + kCaptionLeft, button.y + kFrameBand,
            button.width - kCaptionLeft - kFrameBand, button.height - 2 * kFrameBand};
}

// Whether a point of the button (relative to its rectangle) shows only the box: the frame band
// and the margin left of the glyph.
bool ShowsOnlyTheBox(int x, int y, const Rect& button)
{
    return x < kGlyphLeft || x >= button.width - kFrameBand || y < kFrameBand ||
           y >= button.height - kFrameBand;
}

// WCAG's relative luminance and contrast ratio.
double Luminance(Rgb colour)
{
    const auto linear = [](std::uint8_t byte) {
        const double c = byte / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

double Contrast(Rgb a, Rgb b)
{
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The strongest contrast between the caption's ink and what lies under it: each pixel of the band
// against the same pixel without the caption.
double CaptionContrast(const Image& shown, const Image& without, const Rect& band)
{
    double strongest = 1;
    for (int y = band.y; y < band.y + band.height; ++y)
        for (int x = band.x; x < band.x + band.width; ++x)
            strongest = std::max(strongest, Contrast(shown.At(x, y), without.At(x, y)));
    return strongest;
}

// The bounding box of the pixels of a region that differ from the same pixels of another image.
std::optional<Rect> InkBox(const Image& shown, const Image& without, const Rect& region)
{
    int left = region.x + region.width, top = region.y + region.height, right = -1, bottom = -1;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x)
            if (shown.At(x, y) != without.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

struct ThemeCase
{
    const char* name;
    // The resource file that selects the theme.
    const char* resources;
    // The installed theme that it includes, if any.
    const char* theme = nullptr;
};

const std::filesystem::path kThemes = "/usr/share/themes";

// The drawing engines that an installed theme's resource files name and that the toolkit has no
// module of: newer releases no longer ship every engine.
std::vector<std::string> MissingEngines(const char* theme)
{
    const std::regex engine(R"rc(engine\s*"([^"]+)")rc");
    std::vector<std::string> missing;
    for (const auto& file :
         std::filesystem::recursive_directory_iterator(kThemes / theme / "gtk-2.0")) {
        if (file.path().filename() != "gtkrc" && file.path().extension() != ".rc")
            continue;
        const std::string text = ReadFile(file.path());
        for (std::sregex_iterator found(text.begin(), text.end(), engine), end; found != end;
             ++found) {
            const std::string name = (*found)[1];
            if (!std::filesystem::exists(std::filesystem::path(CORVANEL_GTK_ENGINES_DIR) /
                                         ("lib" + name + ".so")) &&
                std::find(missing.begin(), missing.end(), name) == missing.end())
                missing.push_back(name);
        }
    }
    return missing;
}

void PrintTo(const ThemeCase& given, std::ostream* out)
{
    *out << given.name;
}

// The oracle draws the hot box where Add is, the pressed box where Edit is, nothing where Start
// and Exit are; the same two captions in the list's place, on the window's background.
const Rect kOracleArea{0, 0, kDesignedSize.width, kDesignedSize.height};
constexpr Point kOracleStartCaption{20, 40};
constexpr Point kOracleExitCaption{20, 100};

class ThemedWindowTest : public MainWindowTest
{
protected:
    // Runs under the theme that the resource file selects.
    ProcessOptions Themed(ProcessOptions options, const std::string& resources)
    {
        WriteFile(rcFile_, resources);
        options.setEnvironment["GTK2_RC_FILES"] = rcFile_.string();
        return options;
    }

    // What the theme itself draws, read back from the oracle's window, which is then closed.
    Image OracleImage(const std::string& resources)
    {
        const Rect add = ButtonRect(kAdd, kDesignedSize);
        const Rect edit = ButtonRect(kEdit, kDesignedSize);
        ProcessOptions options = Themed(Run(), resources);
        options.program = TOOL_BUTTON_BOX_BINARY;
        options.arguments = {std::to_string(kOracleArea.width),
                             std::to_string(kOracleArea.height),
                             std::to_string(add.x),
                             std::to_string(add.y),
                             std::to_string(edit.x),
                             std::to_string(edit.y),
                             std::to_string(add.width),
                             std::to_string(add.height),
                             std::to_string(kOracleExitCaption.x),
                             std::to_string(kOracleExitCaption.y),
                             "Exit",
                             std::to_string(kOracleStartCaption.x),
                             std::to_string(kOracleStartCaption.y),
                             "Start"};
        Process oracle(options);
        const WindowId window = x_.WaitForClientWindow({"Tool button box", oracle.Pid()}, &oracle);
        const Rect client = x_.ClientGeometry(window);
        // The captions are painted last: once both show, so does everything else.
        Image image = x_.WaitForImage(client, "the oracle's drawing", [](const Image& shown) {
            return shown.Crop({kOracleStartCaption.x, kOracleStartCaption.y, 40, 20})
                           .DistinctColours() > 1 &&
                   shown.Crop({kOracleExitCaption.x, kOracleExitCaption.y, 40, 20})
                           .DistinctColours() > 1;
        });
        x_.Close(window);
        x_.WaitUntilClosed(window);
        return image;
    }

    // Waits until the button shows its caption, and the oracle's box wherever neither glyph nor
    // caption can be; returns what the button shows.
    Image WaitForBox(WindowId window, const Rect& button, const Image& oracle, const char* look)
    {
        const Image box = oracle.Crop(button);
        Image shown;
        std::ostringstream differences;
        try {
            x_.WaitForImage(
                OnScreen(window, button), std::string("the ") + look + " box",
                [&](const Image& image) {
                    shown = image;
                    const Rect band = CaptionBand(button);
                    if (!InkBox(image, box,
                                {band.x - button.x, band.y - button.y, band.width, band.height}))
                        return false;
                    for (int y = 0; y < button.height; ++y)
                        for (int x = 0; x < button.width; ++x)
                            if (ShowsOnlyTheBox(x, y, button) && image.At(x, y) != box.At(x, y))
                                return false;
                    return true;
                });
        } catch (const DriverError& failure) {
            int count = 0;
            for (int y = 0; y < button.height; ++y)
                for (int x = 0; x < button.width; ++x)
                    if (ShowsOnlyTheBox(x, y, button) && shown.At(x, y) != box.At(x, y) &&
                        ++count <= 6)
                        differences << "\n  at (" << x << ", " << y << ") the theme draws "
                                    << box.At(x, y) << ", the button shows " << shown.At(x, y);
            ADD_FAILURE() << failure.what() << differences.str();
        }
        return shown;
    }

    void ExpectReadableCaption(const Image& shown, const Image& oracle, const Rect& button,
                               const char* look)
    {
        const Rect band = CaptionBand(button);
        const Rect local{band.x - button.x, band.y - button.y, band.width, band.height};
        EXPECT_GE(CaptionContrast(shown, oracle.Crop(button), local), 4.5)
            << "the caption of the " << look << " look";
    }

    TempDir themeDir_;
    const std::filesystem::path rcFile_ = themeDir_ / "gtkrc";
};

class Themes : public ThemedWindowTest, public testing::WithParamInterface<ThemeCase>
{
};

TEST_P(Themes, ButtonsShowTheThemesToolButtonBoxAndReadableCaptionsInTheThemesFont)
{
    if (const char* theme = GetParam().theme) {
        if (!std::filesystem::exists(kThemes / theme / "gtk-2.0"))
            GTEST_SKIP() << "The theme " << theme << " is not installed for this toolkit (no "
                         << (kThemes / theme / "gtk-2.0").string() << ")";
        const std::vector<std::string> missing = MissingEngines(theme);
        if (!missing.empty())
            GTEST_SKIP() << "The theme " << theme << " draws with the engine " << missing.front()
                         << ", which is not installed (no module in " CORVANEL_GTK_ENGINES_DIR
                         << ")";
    }
    const Image oracle = OracleImage(GetParam().resources);
    Process program(Themed(Run(), GetParam().resources));
    const WindowId window = WaitForMainWindow(program);

    const Rect start = ButtonRect(kStart, kDesignedSize);
    const Image startShown = WaitForBox(window, start, oracle, "normal");
    ExpectReadableCaption(startShown, oracle, start, "normal");
    const Rect exit = ButtonRect(kExit, kDesignedSize);
    const Image exitShown = WaitForBox(window, exit, oracle, "normal");

    const Rect add = ButtonRect(kAdd, kDesignedSize);
    x_.MovePointer(OnScreen(window, PlainPartOf(add)).Center());
    ExpectReadableCaption(WaitForBox(window, add, oracle, "hot"), oracle, add, "hot");

    const Rect edit = ButtonRect(kEdit, kDesignedSize);
    x_.MovePointer(OnScreen(window, PlainPartOf(edit)).Center());
    x_.PressButton(MouseButton::Left);
    ExpectReadableCaption(WaitForBox(window, edit, oracle, "pressed"), oracle, edit, "pressed");
    x_.ReleaseButton(MouseButton::Left);

    // The captions in the theme's font, Start in its bold variant: their ink has the size of the
    // oracle's captions in the window's font.
    const auto inkOfButton = [&](const Image& shown, const Rect& button) {
        const Rect band = CaptionBand(button);
        return InkBox(shown, oracle.Crop(button),
                      {band.x - button.x, band.y - button.y, band.width, band.height});
    };
    const auto inkOfOracle = [&](Point at) {
        return InkBox(oracle,
                      Image{oracle.width, oracle.height,
                            std::vector<Rgb>(oracle.pixels.size(), oracle.At(at.x - 1, at.y))},
                      {at.x, at.y, 200, 40});
    };
    const std::optional<Rect> startInk = inkOfButton(startShown, start);
    const std::optional<Rect> exitInk = inkOfButton(exitShown, exit);
    const std::optional<Rect> startOracleInk = inkOfOracle(kOracleStartCaption);
    const std::optional<Rect> exitOracleInk = inkOfOracle(kOracleExitCaption);
    ASSERT_TRUE(startInk && exitInk && startOracleInk && exitOracleInk);
    // Antialiased edges over other colours may add or lose a column; another font or weight
    // changes the ink by several.
    EXPECT_NEAR(startInk->width, startOracleInk->width, 1);
    EXPECT_NEAR(startInk->height, startOracleInk->height, 1);
    EXPECT_NEAR(exitInk->width, exitOracleInk->width, 1);
    EXPECT_NEAR(exitInk->height, exitOracleInk->height, 1);

    EXPECT_FALSE(program.ExitedStatus()) << program.StandardError();
}

std::string Theme(const char* name)
{
    return "include \"" + (kThemes / name / "gtk-2.0/gtkrc").string() + "\"\n";
}

const std::string kClearlooks = Theme("Clearlooks");
const std::string kRedmond = Theme("Redmond");
const std::string kIndustrial = Theme("Industrial");
const std::string kAdwaita = Theme("Adwaita");
const std::string kAdwaitaDark = Theme("Adwaita-dark");
const std::string kArcDark = Theme("Arc-Dark");
const std::string kGreybird = Theme("Greybird");
// Every widget in one font that differs from the default in family, style and size.
const std::string kSerifItalic = "style \"serif\" { font_name = \"Serif Italic 12\" }\n"
                                 "widget_class \"*\" style \"serif\"\n";
const std::string kDarkSerif = kAdwaitaDark + kSerifItalic;
// An engine that is not installed: the toolkit falls back to its own drawing.
const std::string kMissingEngine =
    "style \"gone\" { engine \"no-such-engine\" { } bg[NORMAL] = \"#202020\" fg[NORMAL] = "
    "\"#f0f0f0\" }\nwidget_class \"*\" style \"gone\"\n";
const std::string kGarbage = "style \"half { bg[PRELIGHT = #zz\n}}} widget_class * ()\n\x01\x7f";

INSTANTIATE_TEST_SUITE_P(
    Themes, Themes,
    testing::Values(ThemeCase{"Default", ""},
                    ThemeCase{"Clearlooks", kClearlooks.c_str(), "Clearlooks"},
                    ThemeCase{"Redmond", kRedmond.c_str(), "Redmond"},
                    ThemeCase{"Industrial", kIndustrial.c_str(), "Industrial"},
                    ThemeCase{"Adwaita", kAdwaita.c_str(), "Adwaita"},
                    ThemeCase{"AdwaitaDark", kAdwaitaDark.c_str(), "Adwaita-dark"},
                    ThemeCase{"ArcDark", kArcDark.c_str(), "Arc-Dark"},
                    ThemeCase{"Greybird", kGreybird.c_str(), "Greybird"},
                    ThemeCase{"SerifItalicFont", kSerifItalic.c_str()},
                    ThemeCase{"AdwaitaDarkInSerifItalic", kDarkSerif.c_str(), "Adwaita-dark"},
                    ThemeCase{"MissingEngine", kMissingEngine.c_str()},
                    ThemeCase{"GarbageResourceFile", kGarbage.c_str()}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ThemedWindowTest, ButtonsFollowAThemeChangeWhileRunning)
{
    const Image oracle = OracleImage(kAdwaitaDark);
    Process program(Themed(Run(), ""));
    const WindowId window = WaitForMainWindow(program);
    const Rect add = ButtonRect(kAdd, kDesignedSize);
    x_.MovePointer(OnScreen(window, PlainPartOf(add)).Center());
    WaitUntilAll(window, PlainPartOf(add), kPrelight, "Add to look hot in the default theme");

    // The toolkit reads a resource file again only when it is newer than when last read.
    WriteFile(rcFile_, kAdwaitaDark);
    std::filesystem::last_write_time(rcFile_, std::filesystem::last_write_time(rcFile_) +
                                                  std::chrono::seconds(10));
    x_.AnnounceThemeChange(window);
    ExpectReadableCaption(WaitForBox(window, add, oracle, "hot"), oracle, add, "hot");
    const Rect start = ButtonRect(kStart, kDesignedSize);
    ExpectReadableCaption(WaitForBox(window, start, oracle, "normal"), oracle, start, "normal");
    EXPECT_FALSE(program.ExitedStatus()) << program.StandardError();
}

} // namespace
