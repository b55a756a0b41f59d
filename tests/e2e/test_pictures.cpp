// The pictures the main window shows, read back from the screen and from the window's properties
// and compared with the committed picture files: button glyphs in each state, the menu's arrows
// and the window's icons.
#include "main_window.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace main_window;
using namespace xdriver;

// Between the glyph and the caption.
constexpr int kSpacing = 4;

std::uint32_t Le(const std::string& data, std::size_t at, int bytes)
{
    if (at + static_cast<std::size_t>(bytes) > data.size())
        throw DriverError("A picture file ends early");
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
    return value;
}

// A picture with a key colour: nothing where it is transparent.
struct KeyedPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::optional<Rgb>> pixels;

    std::optional<Rgb> At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// A 24- or 32-bit BMP file whose first stored pixel gives the key colour: pixels of exactly
// that colour are transparent.
KeyedPicture ReadKeyedBmp(const std::filesystem::path& file)
{
    const std::string data = ReadFile(file);
    if (data.compare(0, 2, "BM") != 0)
        throw DriverError(file.string() + " is no BMP file");
    const std::uint32_t offset = Le(data, 10, 4);
    const auto width = static_cast<int>(Le(data, 18, 4));
    const auto storedHeight = static_cast<std::int32_t>(Le(data, 22, 4));
    const std::uint32_t bits = Le(data, 28, 2);
    if ((bits != 24 && bits != 32) || Le(data, 30, 4) != 0)
        throw DriverError(file.string() + ": not an uncompressed 24- or 32-bit picture");
    const int height = std::abs(storedHeight);
    const std::size_t bytes = bits / 8;
    const std::size_t stride = (static_cast<std::size_t>(width) * bytes + 3) / 4 * 4;
    const auto stored = [&](int x, int row) {
        const std::size_t at =
            offset + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * bytes;
        if (bits == 32 && Le(data, at + 3, 1) != 0)
            throw DriverError(file.string() + " has an alpha channel of its own");
        return Rgb{static_cast<std::uint8_t>(Le(data, at + 2, 1)),
                   static_cast<std::uint8_t>(Le(data, at + 1, 1)),
                   static_cast<std::uint8_t>(Le(data, at, 1))};
    };
    const Rgb key = stored(0, 0);
    KeyedPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        // Bottom-up unless the height is negative.
        const int row = storedHeight > 0 ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            const Rgb colour = stored(x, row);
            picture.pixels.push_back(colour == key ? std::nullopt : std::optional<Rgb>(colour));
        }
    }
    return picture;
}

// One image of an icon resource: a 40-byte header (height doubled), BGRA rows bottom-up, then a
// one-bit mask whose set bits make a pixel transparent. As _NET_WM_ICON holds it: 0xAARRGGBB.
ArgbImage ReadIconImage(const std::filesystem::path& file)
{
    const std::string data = ReadFile(file);
    const auto side = static_cast<int>(Le(data, 4, 4));
    if (Le(data, 0, 4) != 40 || Le(data, 8, 4) != 2u * static_cast<std::uint32_t>(side) ||
        Le(data, 14, 2) != 32)
        throw DriverError(file.string() + " is no 32-bit icon image");
    const std::size_t pixels = 40;
    const std::size_t mask = pixels + static_cast<std::size_t>(side * side) * 4;
    const std::size_t maskStride = (static_cast<std::size_t>(side) + 31) / 32 * 4;
    ArgbImage image{side, side, {}};
    for (int y = 0; y < side; ++y) {
        const auto row = static_cast<std::size_t>(side - 1 - y);
        for (int x = 0; x < side; ++x) {
            const std::size_t at = pixels + (row * static_cast<std::size_t>(side) + x) * 4;
            const bool masked = (Le(data, mask + row * maskStride + x / 8, 1) >> (7 - x % 8) & 1);
            const std::uint32_t alpha = masked ? 0 : Le(data, at + 3, 1);
            image.pixels.push_back(alpha << 24 | Le(data, at + 2, 1) << 16 |
                                   Le(data, at + 1, 1) << 8 | Le(data, at, 1));
        }
    }
    return image;
}

// The glyph effects: a hot button's glyph brightened, a pressed one's darkened, per colour byte,
// rounded to the nearest with halves to even (both factors are exact in binary).
std::uint8_t Brightened(std::uint8_t c)
{
    return static_cast<std::uint8_t>(std::nearbyint(0.734375 * c + 68));
}

std::uint8_t Darkened(std::uint8_t c)
{
    return static_cast<std::uint8_t>(std::nearbyint(0.8125 * c));
}

Rgb Apply(std::uint8_t (*effect)(std::uint8_t), Rgb colour)
{
    return {effect(colour.red), effect(colour.green), effect(colour.blue)};
}

std::uint8_t Unchanged(std::uint8_t c)
{
    return c;
}

// The differing pixels of two images of one size, a few of them described.
std::string Differences(const Image& expected, const Image& shown)
{
    std::ostringstream text;
    int count = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.At(x, y) == shown.At(x, y))
                continue;
            if (++count <= 8)
                text << "\n  at (" << x << ", " << y << ") expected " << expected.At(x, y)
                     << ", shown " << shown.At(x, y);
        }
    }
    if (count > 8)
        text << "\n  and " << count - 8 << " more";
    return text.str();
}

class Pictures : public MainWindowTest
{
};

// --- Button glyphs

enum class Look
{
    Normal,
    Hot,
    Pressed,
};

struct GlyphCase
{
    const char* name;
    const char* file;
    const Button* button;
    Look look;
};

void PrintTo(const GlyphCase& given, std::ostream* out)
{
    *out << given.name;
}

class Glyphs : public Pictures, public testing::WithParamInterface<GlyphCase>
{
};

TEST_P(Glyphs, ShowTheFirstCellOfTheirPictureWithTheEffectOfTheLook)
{
    const GlyphCase& given = GetParam();
    const KeyedPicture picture = ReadKeyedBmp(SourceFile(given.file));
    ASSERT_EQ(picture.height, kGlyphSize);

    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const Rect button = ButtonRect(*given.button, kDesignedSize);
    const Rect plain = PlainPartOf(button);
    Rgb box = kBackground;
    std::uint8_t (*effect)(std::uint8_t) = Unchanged;
    int shift = 0;
    switch (given.look) {
    case Look::Normal:
        break;
    case Look::Hot:
        x_.MovePointer(OnScreen(window, plain).Center());
        box = kPrelight;
        effect = Brightened;
        break;
    case Look::Pressed:
        x_.MovePointer(OnScreen(window, plain).Center());
        x_.PressButton(MouseButton::Left);
        box = kActive;
        effect = Darkened;
        shift = 1;
        break;
    }
    WaitUntilAll(window, plain, box, "the button's look");

    // The glyph's place and the spacing up to the caption, with room for the pressed shift.
    const Rect glyph = GlyphPlaceOf(button);
    const Rect area{glyph.x, glyph.y, glyph.width + kSpacing, glyph.height + 1};
    Image expected{area.width, area.height,
                   std::vector<Rgb>(static_cast<std::size_t>(area.width * area.height), box)};
    // Cell 0 only: the picture's first 16 columns.
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x)
            if (const std::optional<Rgb> colour = picture.At(x, y))
                expected.pixels[static_cast<std::size_t>((y + shift) * area.width + x + shift)] =
                    Apply(effect, *colour);

    // Drawing sends no event here: the first capture that matches ends the wait, and the last one
    // tells what differs when none does.
    Image shown;
    try {
        x_.WaitForImage(OnScreen(window, area), "the glyph", [&](const Image& image) {
            shown = image;
            return image.pixels == expected.pixels;
        });
    } catch (const DriverError& failure) {
        ADD_FAILURE() << failure.what() << Differences(expected, shown);
    }
    if (given.look == Look::Pressed)
        x_.ReleaseButton(MouseButton::Left);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Glyphs,
    testing::Values(
        GlyphCase{"StartNormal", "resources/glyphs/btnStart.bmp", &kStart, Look::Normal},
        GlyphCase{"StartHot", "resources/glyphs/btnStart.bmp", &kStart, Look::Hot},
        GlyphCase{"StartPressed", "resources/glyphs/btnStart.bmp", &kStart, Look::Pressed},
        GlyphCase{"EditNormal", "resources/glyphs/btnEdit.bmp", &kEdit, Look::Normal},
        GlyphCase{"EditHot", "resources/glyphs/btnEdit.bmp", &kEdit, Look::Hot},
        GlyphCase{"EditPressed", "resources/glyphs/btnEdit.bmp", &kEdit, Look::Pressed}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(EditGlyphFile, HoldsASecondCellThatWouldShowIfDrawn)
{
    // What makes the Edit cases above tell one cell from the whole picture: the columns right of
    // the first cell are not all transparent.
    const KeyedPicture picture = ReadKeyedBmp(SourceFile("resources/glyphs/btnEdit.bmp"));
    ASSERT_EQ(picture.width, 33);
    int opaque = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = kGlyphSize; x < kGlyphSize + kSpacing; ++x)
            opaque += picture.At(x, y).has_value();
    EXPECT_GT(opaque, 0);
}

// --- The menu's arrows

// Where the picture shows in the image: its opaque pixels exactly, its transparent ones all of one
// colour (the item's background). Nothing if nowhere.
std::optional<Point> Find(const KeyedPicture& picture, const Image& image)
{
    for (int top = 0; top + picture.height <= image.height; ++top) {
        for (int left = 0; left + picture.width <= image.width; ++left) {
            std::optional<Rgb> underneath;
            bool matches = true;
            for (int y = 0; y < picture.height && matches; ++y) {
                for (int x = 0; x < picture.width && matches; ++x) {
                    const Rgb shown = image.At(left + x, top + y);
                    if (const std::optional<Rgb> colour = picture.At(x, y))
                        matches = shown == *colour;
                    else if (!underneath)
                        underneath = shown;
                    else
                        matches = shown == *underneath;
                }
            }
            if (matches)
                return Point{left, top};
        }
    }
    return std::nullopt;
}

TEST_F(Pictures, TheMenuItemsShowTheirArrows)
{
    const KeyedPicture up = ReadKeyedBmp(SourceFile("resources/menu/miMoveUp.bmp"));
    const KeyedPicture down = ReadKeyedBmp(SourceFile("resources/menu/miMoveDown.bmp"));
    Process program(Run());
    WaitForMainWindow(program);
    const std::vector<WindowId> before = x_.ViewablePopups();
    x_.TapKey(XK_Menu);
    const WindowId menu = x_.WaitForNewPopup(before, Deadline(), &program);
    const Rect placed = x_.ClientGeometry(menu);
    std::optional<Point> upAt;
    std::optional<Point> downAt;
    // The items are drawn once the menu maps: wait for both pictures.
    try {
        x_.WaitForImage(placed, "both arrows in the menu", [&](const Image& image) {
            upAt = Find(up, image);
            downAt = Find(down, image);
            return upAt && downAt;
        });
    } catch (const DriverError& failure) {
        ADD_FAILURE() << failure.what() << "; Move Up's arrow " << (upAt ? "" : "not ")
                      << "found, Move Down's " << (downAt ? "" : "not ") << "found";
    }
    if (upAt && downAt) {
        // Each in its item, the upper and the lower half of the menu, in one column.
        EXPECT_LT(upAt->y + up.height / 2, placed.height / 2);
        EXPECT_GT(downAt->y + down.height / 2, placed.height / 2);
        EXPECT_EQ(upAt->x, downAt->x);
    }
    x_.TapKey(XK_Escape);
    x_.WaitUntilClosed(menu);
}

// --- The window's icons

TEST_F(Pictures, TheWindowCarriesTheSmallAndTheLargeIconImage)
{
    const ArgbImage small = ReadIconImage(SourceFile("resources/icon/image-1.bin"));
    const ArgbImage large = ReadIconImage(SourceFile("resources/icon/image-5.bin"));
    ASSERT_EQ(small.width, 16);
    ASSERT_EQ(large.width, 128);
    Process program(Run());
    const WindowId window = WaitForMainWindow(program);
    const std::vector<ArgbImage> icons = x_.Icons(window);
    ASSERT_EQ(icons.size(), 2u);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const ArgbImage& expected = i == 0 ? small : large;
        const ArgbImage& carried = icons[i];
        SCOPED_TRACE("icon " + std::to_string(i));
        ASSERT_EQ(carried.width, expected.width);
        ASSERT_EQ(carried.height, expected.height);
        int differing = 0;
        for (std::size_t p = 0; p < expected.pixels.size(); ++p) {
            // A wholly transparent pixel has no colour to compare.
            const std::uint32_t want = expected.pixels[p];
            const std::uint32_t got = carried.pixels[p];
            const bool same = want >> 24 == 0 ? got >> 24 == 0 : want == got;
            if (!same && ++differing <= 8)
                ADD_FAILURE() << "pixel (" << p % expected.width << ", " << p / expected.width
                              << "): expected " << std::hex << want << ", carried " << got;
        }
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
