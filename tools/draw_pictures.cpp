// Draws the program's pictures and writes them in the forms the program reads: the BMP glyphs and
// menu bitmaps, the image-list stream, the icon group with its images, PNG copies of the icon, the
// no-drop pointer and a review sheet. The 16-pixel pictures are pixel maps authored here character
// by character; the icon and the pointer are vector art drawn with cairo.
//
// Usage: draw_pictures <repository root>
#include "components/pictures/bitmap.h"
#include "components/pictures/cursor_image.h"
#include "components/pictures/glyph.h"
#include "components/pictures/icon_group.h"
#include "components/pictures/image_list_stream.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace components;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A colour with straight alpha: the channels are not multiplied by it. Cairo's surfaces hold
// multiplied values, so pixels are converted on the way in and out.
struct Rgba
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    // Opaque by default, which palette entries with three numbers such as {49, 79, 11} rely on.
    std::uint8_t a = 255;
    bool operator==(const Rgba&) const = default;
};

// Pixels in rows from the top down, without padding. The vector has to hold width * height entries
// before At is used, as At checks no bounds; functions that start with an empty vector append in
// this same order.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    // In a picture 16 wide, pixel (3, 2) is entry 2 * 16 + 3 = 35.
    Rgba& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Colour of a pixel-map character; the position lets a character stand for a gradient.
using Paint = std::function<Rgba(char, int x, int y)>;

// Key colour of most bitmaps. It is opaque here, and the BMP holds no alpha for it; such a pixel
// becomes transparent when the program decodes the file.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kMagenta{255, 0, 255, 255};
// Alpha 0 makes the pixel transparent; the magenta under it is what the image list stores for such
// pixels.
constexpr Rgba kClear{255, 0, 255, 0};

Rgba Mix(Rgba from, Rgba to, double t)
{
    // Without the limit a t outside 0..1 could push a channel past 0..255, and the cast to a byte
    // would wrap.
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    };
    return Rgba{channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b),
                channel(from.a, to.a)};
}

// The level has to lie in 0..255, since the cast keeps just the low byte: 256 would turn into
// black.
Rgba Grey(int level)
{
    const auto v = static_cast<std::uint8_t>(level);
    return Rgba{v, v, v, 255};
}

// Returns a painter that owns its palette, so it may outlive the caller's map. It ignores the
// position; pictures with a gradient wrap it in a painter of their own.
Paint FromPalette(std::map<char, Rgba> palette)
{
    return [palette = std::move(palette)](char c, int, int) {
        const auto found = palette.find(c);
        // A mistyped character in a drawing stops the program instead of leaving a wrong pixel in
        // a file.
        if (found == palette.end()) {
            throw std::runtime_error(std::string("pixel map uses an unknown character ") + c);
        }
        return found->second;
    };
}

// Turns the characters into pixels, row by row from the top, which is the order At expects. The
// first row sets the width, so there must be at least one row. The painter also gets the position,
// for characters whose colour depends on it.
Picture FromPixelMap(const std::vector<std::string_view>& rows, const Paint& paint)
{
    Picture picture{static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), {}};
    for (int y = 0; y < picture.height; ++y) {
        // A shorter or longer row would shift all the pixels after it.
        if (rows[static_cast<std::size_t>(y)].size() != rows.front().size()) {
            throw std::runtime_error("pixel map rows differ in length");
        }
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels.push_back(
                paint(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], x, y));
        }
    }
    return picture;
}

// ---- The glyphs and menu bitmaps: key colour black unless noted -------------------------------

// Shades 1 (rim in shadow) .. 5 (highlight); light comes from the upper left.
Picture StartGlyph()
{
    // None of the five greens is pure black, because a pixel of the key colour would turn
    // transparent inside the arrow.
    return FromPixelMap(
        {
            ".........5......",
            ".........54.....",
            ".........544....",
            ".555555554434...",
            ".5444444443334..",
            ".54333333333334.",
            ".543333333333334",
            ".543333333333321",
            ".543333333333321",
            ".54333333333321.",
            ".5322222233321..",
            ".411111113321...",
            ".........521....",
            ".........51.....",
            ".........1......",
            "................",
        },
        FromPalette({{'.', kBlack},
                     {'1', {49, 79, 11}},
                     {'2', {96, 150, 21}},
                     {'3', {140, 208, 28}},
                     {'4', {160, 234, 31}},
                     {'5', {175, 251, 34}}}));
}

// A plus sign shaded like the start glyph, from 1 for the darkest blue to 5 for the lightest, with
// the light edges at the upper left.
Picture AddGlyph()
{
    return FromPixelMap(
        {
            ".....555554.....",
            ".....544431.....",
            ".....543321.....",
            ".....543321.....",
            ".....543321.....",
            "5555543333355554",
            "5444433333344431",
            "5433333333333321",
            "5433333333333321",
            "5322233333322221",
            "4111133333211111",
            ".....543321.....",
            ".....543321.....",
            ".....543321.....",
            ".....532221.....",
            ".....411111.....",
        },
        FromPalette({{'.', kBlack},
                     {'1', {39, 81, 170}},
                     {'2', {50, 100, 192}},
                     {'3', {64, 124, 214}},
                     {'4', {100, 160, 232}},
                     {'5', {141, 193, 245}}}));
}

// A sheet with a scribble and a pencil. 'k' is drawn black (and so transparent like the ground
// '.'); it is told apart from the ground only to build the embossed disabled cell.
// clang-format off
constexpr std::string_view kEditDrawing[16] = {
    ".GGGGGGGGGG....k",
    ".GWWWWWWWWGG..kY",
    ".GWWWWWWWWGLGkYY",
    ".GWkkkkkkWGLkYYO",
    ".GWWWWWWWWGkYYOk",
    ".GWkkkkkkWkYYOk.",
    ".GWWWWWWWkYYOkG.",
    ".GWkkkkkkYYOkLG.",
    ".GWWWWWkYYOkWLG.",
    ".GWkkkkYYOkWWLG.",
    ".GWWWWkBBNkWWLG.",
    ".GWkkkkBNkWWWLG.",
    ".GWWWWkNkWWWWLG.",
    ".GWkkkWkWWWWWLG.",
    ".GLLLLLLLLLLLLG.",
    ".GGGGGGGGGGGGGG.",
};
// clang-format on

// Two cells: the drawing, and the same drawing embossed for the disabled state (its dark
// strokes grey with a white edge below right, on the face colour). The 33rd column is face.
Picture EditGlyph()
{
    // Ground of the disabled cell. It is an ordinary colour, not the key, so that cell has a
    // filled background.
    const Rgba face{212, 208, 200, 255};
    const Paint paint = FromPalette({{'.', kBlack},
                                     {'k', kBlack},
                                     {'G', Grey(128)},
                                     {'W', Grey(255)},
                                     {'L', Grey(192)},
                                     {'Y', {255, 255, 0, 255}},
                                     {'O', {128, 128, 0, 255}},
                                     {'N', {0, 0, 128, 255}},
                                     {'B', {0, 0, 255, 255}}});
    // Tells whether a character counts as a dark stroke for the embossing. Positions left of or
    // above the drawing count as empty, because the white edge looks one pixel up and to the left
    // and so asks for -1 at the border.
    auto isStroke = [](int x, int y) {
        if (x < 0 || y < 0) {
            return false;
        }
        const char c = kEditDrawing[y][static_cast<std::size_t>(x)];
        return c == 'k' || c == 'G' || c == 'O' || c == 'N' || c == 'B';
    };
    // Everything starts as face colour. The loops write columns 0 to 31 at most, so column 32
    // keeps it, and so do the pixels of the second cell that are neither stroke nor edge.
    Picture glyph{33, 16, std::vector<Rgba>(33 * 16, face)};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            glyph.At(x, y) = paint(kEditDrawing[y][static_cast<std::size_t>(x)], x, y);
            if (isStroke(x, y)) {
                // The stroke is tested first, so a white edge cannot cover a neighbouring stroke.
                // For example the 'G' at (1, 0) becomes grey at (17, 0), and the 'W' at (2, 1),
                // being below right of it, becomes white at (18, 1).
                glyph.At(16 + x, y) = Grey(128);
            } else if (isStroke(x - 1, y - 1)) {
                glyph.At(16 + x, y) = Grey(255);
            }
        }
    }
    return glyph;
}

// Key colour magenta; the lower right end of the front stroke carries a shadow pixel.
Picture DeleteGlyph()
{
    // The reds run from 1, the darkest, to 5, the brightest.
    return FromPixelMap(
        {
            "mmmmmmmmmmmmmmmm",
            "mmmmmmmmmmmmmmmm",
            "mm54mmmmmmmm54mm",
            "mm434mmmmmm532mm",
            "mmm434mmmm532mmm",
            "mmmm434mm532mmmm",
            "mmmmm435532mmmmm",
            "mmmmmm4432mmmmmm",
            "mmmmmm5432mmmmmm",
            "mmmmm532432mmmmm",
            "mmmm532mm432mmmm",
            "mmm532mmmm432mmm",
            "mm532mmmmmm432mm",
            "mm21mmmmmmmm32mm",
            "mmmmmmmmmmmmmm1m",
            "mmmmmmmmmmmmmmmm",
        },
        FromPalette({{'m', kMagenta},
                     {'1', {180, 5, 0}},
                     {'2', {198, 5, 0}},
                     {'3', {216, 6, 0}},
                     {'4', {234, 6, 0}},
                     {'5', {248, 6, 0}}}));
}

// A wrench over a round grey plate; 'h' is its dark halo, kept off the key colour.
Picture OptionsGlyph()
{
    // Paints 'g' by position, darker toward the lower right. The sum x + y is at most 30, so the
    // grey stays at 84 or above and cannot meet the black key.
    const Paint plate = [](char, int x, int y) {
        return Grey(static_cast<int>(std::lround(132 - 1.6 * (x + y))));
    };
    // Fixed colours for the characters other than 'g'. The palette has no entry for 'g', so the
    // painter below has to catch it first.
    const Paint named = FromPalette(
        {{'.', kBlack}, {'W', Grey(255)}, {'w', Grey(222)}, {'e', Grey(178)}, {'h', Grey(6)}});
    return FromPixelMap(
        {
            "...WWwggggg.....",
            "...wwwwhggggg...",
            "..ggwwwwhggggg..",
            "WwgggWwwwhggggg.",
            "WwwggWwwehggggg.",
            "wwwWWwwwehgggggg",
            "gwwwwwwwehgggggg",
            "ggwewwwwwwhggggg",
            "gghhweewwehggggg",
            "gggghhhwewwhgggg",
            "ggggggghhwwwhggg",
            ".gggggggghwwwhg.",
            ".ggggggggghwwwh.",
            "..ggggggggghwwwh",
            "...ggggggggghwww",
            ".....gggggg...we",
        },
        [&](char c, int x, int y) { return c == 'g' ? plate(c, x, y) : named(c, x, y); });
}

// Key colour magenta in the corners only: a shaded tile with a light frame and a power symbol.
Picture ExitGlyph()
{
    // The two ends of the tile's diagonal gradient.
    const Rgba light{236, 142, 119, 255};
    const Rgba dark{181, 38, 0, 255};
    // Has no 't': that character is painted by position, and passing it on to this palette would
    // throw.
    const Paint named = FromPalette({{'m', kMagenta},
                                     {'f', {253, 252, 250, 255}},
                                     {'W', Grey(255)},
                                     {'s', {214, 196, 190, 255}}});
    return FromPixelMap(
        {
            "mffffffffffffffm",
            "fttttttttttttttf",
            "fttttttWWttttttf",
            "fttttttWWstttttf",
            "ftttWWtWWsWWtttf",
            "fttWWssWWstWWttf",
            "fttWWstWWstWWstf",
            "ftWWsstWWsttWWtf",
            "ftWWsttWWsttWWsf",
            "ftWWstttssttWWsf",
            "fttWWttttttWWssf",
            "fttWWWttttWWWstf",
            "ftttWWWWWWWWsstf",
            "fttttsWWWWsssttf",
            "fttttttssssttttf",
            "mffffffffffffffm",
        },
        [&](char c, int x, int y) {
            // Inside the frame x and y run from 1 to 14, so x + y runs from 2 to 28 and the
            // fraction from 0 at the upper left to 26 / 26 = 1 at the lower right.
            return c == 't' ? Mix(light, dark, (x + y - 2) / 26.0) : named(c, x, y);
        });
}

// Shades 1 (rim in shadow) .. 5 (highlight); 'h' the near-black underside of the head.
Picture MoveUpBitmap()
{
    // The underside of the head is {4, 10, 14} and not black, so it stays visible although black
    // is the key. The picture also serves, turned over, as the move-down bitmap.
    return FromPixelMap(
        {
            "................",
            ".......54.......",
            "......5443......",
            ".....544332.....",
            "....54433322....",
            "...5443333322...",
            "..544333333322..",
            ".54222333322221.",
            ".hhhhh4332hhhhh.",
            "......4332......",
            "......4332......",
            "......4332......",
            "......4332......",
            "......4321......",
            "......2111......",
            "................",
        },
        FromPalette({{'.', kBlack},
                     {'h', {4, 10, 14, 255}},
                     {'1', {22, 58, 84, 255}},
                     {'2', {44, 100, 136, 255}},
                     {'3', {68, 136, 178, 255}},
                     {'4', {88, 176, 208, 255}},
                     {'5', {125, 238, 247, 255}}}));
}

// The copy supplies the size; its pixels are all overwritten. In a picture 16 high, row 0 takes
// row 15. Shading is mirrored with the shape, so the light then comes from below.
Picture FlippedVertically(const Picture& picture)
{
    Picture flipped = picture;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            flipped.At(x, y) = picture.At(x, picture.height - 1 - y);
        }
    }
    return flipped;
}

// ---- The image list: straight alpha, transparent pixels '.' --------------------------------

Picture CubeImage()
{
    // A cube with a top face 't', a left face 'l' and a right face 'r', each darker than the one
    // before. 'E' and 'D' draw the outline and 'L' the inner edges.
    return FromPixelMap(
        {
            "................",
            "......EEEE......",
            "....EEttttEE....",
            "..EEttttttttEE..",
            "EEttttttttttttEE",
            "ELLttttttttttLLD",
            "EllLLttttttLLrrD",
            "EllllLLttLLrrrrD",
            "EllllllLLrrrrrrD",
            "ElllllllLrrrrrrD",
            "ElllllllLrrrrrrD",
            "..EEllllLrrrDD..",
            "....EEllLrDD....",
            "......EED.......",
            "................",
            "................",
        },
        FromPalette({{'.', kClear},
                     {'E', {214, 232, 250, 255}},
                     {'D', {150, 182, 218, 255}},
                     {'L', {120, 156, 204, 255}},
                     {'t', {40, 84, 138, 255}},
                     {'l', {23, 55, 97, 255}},
                     {'r', {14, 36, 66, 255}}}));
}

Picture QImage()
{
    // The letter is shaded from 5, the lightest green, at the upper left to 1, the darkest, at the
    // lower right.
    return FromPixelMap(
        {
            "................",
            "....55555544....",
            "...5555444443...",
            "..554444443332..",
            "..543......332..",
            ".5543......3322.",
            ".543........322.",
            ".543........321.",
            ".443........321.",
            ".4432......3221.",
            "..432....3.321..",
            "..433333332211..",
            "...3322222211...",
            "....2221111132..",
            "............332.",
            ".............321",
        },
        FromPalette({{'.', kClear},
                     {'1', {115, 166, 115, 255}},
                     {'2', {134, 190, 134, 255}},
                     {'3', {152, 214, 152, 255}},
                     {'4', {170, 236, 170, 255}},
                     {'5', {187, 255, 187, 255}}}));
}

Picture ScreenImage()
{
    // Just the two lowest corners are transparent; the white corners at the top are opaque pixels.
    // The transparent count printed for this picture should therefore be 2.
    return FromPixelMap(
        {
            "WFFFFFFFFFFFFFFW",
            "FffffffffffffffF",
            "FfssssssssssssfF",
            "FfsssssssssssdfF",
            "FfsssssssssssdfF",
            "FfsssssssssssdfF",
            "FfsssssssssssdfF",
            "FfsssssssssssdfF",
            "FfsssssssssssdfF",
            "FfsddddddddddddF",
            "FffffffffffffffF",
            "FFFFFFFFFFFFFFFF",
            "PPPPPPPPPPPPPPPP",
            "PpppppppppggpRRP",
            "QqqqqqqqqqqqqqqQ",
            ".QQQQQQQQQQQQQQ.",
        },
        FromPalette({{'.', kClear},
                     {'W', Grey(255)},
                     {'F', {38, 50, 43, 255}},
                     {'f', {52, 68, 58, 255}},
                     {'s', {79, 108, 89, 255}},
                     {'d', {66, 90, 74, 255}},
                     {'P', Grey(238)},
                     {'p', Grey(214)},
                     {'g', {133, 202, 58, 255}},
                     {'R', {202, 28, 40, 255}},
                     {'Q', Grey(160)},
                     {'q', Grey(190)}}));
}

Picture FlashDriveImage()
{
    // Four empty rows above and four below centre the drawing and fill the cell to 16 by 16, as
    // pictures in the list must share one size.
    return FromPixelMap(
        {
            "................",
            "................",
            "................",
            "................",
            "..HHHHHHHH......",
            "HHbbbbbbbbCSSSSS",
            "HbbbbbbbbbCSSooS",
            "HbGgbbbbbbcsssss",
            "Hbggbbbbbbcsssss",
            "HbbbbbbbbbcSSooS",
            "ddddddddddcQQQQQ",
            ".ddddddddd......",
            "................",
            "................",
            "................",
            "................",
        },
        FromPalette({{'.', kClear},
                     {'H', {108, 110, 106, 255}},
                     {'b', {70, 72, 69, 255}},
                     {'d', {44, 46, 43, 255}},
                     {'g', {133, 202, 58, 255}},
                     {'G', {190, 240, 120, 255}},
                     {'C', Grey(150)},
                     {'c', Grey(112)},
                     {'S', Grey(236)},
                     {'s', Grey(198)},
                     {'o', Grey(96)},
                     {'Q', Grey(150)}}));
}

// ---- The icon: vector art drawn at each size ------------------------------------------------

void RoundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius)
{
    // Starts the outline afresh; otherwise cairo would draw a line from the current point to the
    // first arc. The function just adds to the path, and the caller fills or clips it. The radius
    // must not exceed half of the shorter side.
    cairo_new_sub_path(cr);
    // Cairo's y axis points down, so -90 degrees is up. The four arcs run clockwise from the upper
    // right corner, and cairo joins each to the next with a straight side.
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Takes channels in 0..255, as the pixel maps do, and scales them to cairo's 0..1.
void SetRgb(cairo_t* cr, int r, int g, int b)
{
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
}

// The offset runs from 0 at the start of the gradient to 1 at its end; colours between two stops
// are interpolated.
void AddStop(cairo_pattern_t* pattern, double offset, int r, int g, int b, double alpha = 1)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, r / 255.0, g / 255.0, b / 255.0, alpha);
}

// Box blurs of the alpha of an ARGB32 surface that holds only black; three come close to a
// Gaussian.
void BlurShadow(cairo_surface_t* surface, int radius, int passes)
{
    // Pending drawing has to reach the memory before it is read directly. The matching call at the
    // end tells cairo that the memory was changed behind its back.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Cairo gives the stride in bytes; pixels are addressed here as 32-bit words. Rows are stepped
    // by the stride, not by the width, as cairo chooses it.
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    // Kept in floating point so that fractions survive from pass to pass and rounding happens
    // once, at the end.
    std::vector<double> alpha(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The alpha is the top byte of an ARGB32 word, whatever the byte order of the machine.
            alpha[static_cast<std::size_t>(y * width + x)] = data[y * stride + x] >> 24;
        }
    }
    // Replaces each pixel by the mean of the 2 * radius + 1 pixels around it along one axis. With
    // radius 1, neighbours of 255, 255 and 0 give 170.
    auto pass = [&](bool horizontal) {
        std::vector<double> out(alpha.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int sx = horizontal ? x + k : x;
                    const int sy = horizontal ? y : y + k;
                    // Pixels beyond the border add nothing but still count in the divisor, so the
                    // shadow fades out toward the edge of the surface.
                    if (sx >= 0 && sy >= 0 && sx < width && sy < height) {
                        sum += alpha[static_cast<std::size_t>(sy * width + sx)];
                    }
                }
                out[static_cast<std::size_t>(y * width + x)] = sum / (2 * radius + 1);
            }
        }
        // The result replaces the input after the whole pass. Writing in place would feed pixels
        // already blurred into their neighbours.
        alpha = std::move(out);
    };
    // A horizontal and a vertical pass together average over a square, at much less cost than
    // summing the whole square for each pixel.
    for (int i = 0; i < passes; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto a = static_cast<std::uint32_t>(
                std::lround(alpha[static_cast<std::size_t>(y * width + x)]));
            // The colour bytes become 0. That is correct black at any alpha, since the surface
            // holds colours multiplied by alpha.
            data[y * stride + x] = a << 24;
        }
    }
    cairo_surface_mark_dirty(surface);
}

// The USB trident, centred on the origin, 128 units long.
void DrawTrident(cairo_t* cr, double lineWidth)
{
    // Draws with the colour and the transformation the caller has set, so position, scale and
    // source must be in place first. The line width is in the trident's own units.
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Three open lines are stroked together: the trunk and two branches that leave it at -30 and
    // -8. Their ends reach under the end shapes so that no gap shows: the trunk stops at 44 while
    // the arrowhead begins at 40, the upper branch at 10 while its disc begins at 7, the lower at
    // 30 while its square begins at 28.
    cairo_move_to(cr, -52, 0);
    cairo_line_to(cr, 44, 0);
    cairo_move_to(cr, -30, 0);
    cairo_line_to(cr, -12, -24);
    cairo_line_to(cr, 10, -24);
    cairo_move_to(cr, -8, 0);
    cairo_line_to(cr, 10, 24);
    cairo_line_to(cr, 30, 24);
    // Stroking also empties the path, so the disc that follows is not joined to the last branch.
    // The fills below do the same for one another.
    cairo_stroke(cr);
    cairo_arc(cr, -54, 0, 12, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 64, 0);
    cairo_line_to(cr, 40, -14);
    cairo_line_to(cr, 40, 14);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_arc(cr, 16, -24, 9, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, 28, 15, 18, 18);
    cairo_fill(cr);
}

// Paints a grey disc and a smaller glowing one on top of it, which leaves a rim 2.5 units wide.
// The radius is that of the glowing part, so the lamp takes up a little more room than asked for.
void DrawLamp(cairo_t* cr, double x, double y, double radius, int r, int g, int b)
{
    cairo_arc(cr, x, y, radius + 2.5, 0, 2 * M_PI);
    SetRgb(cr, 120, 122, 120);
    cairo_fill(cr);
    // The inner circle lies up and to the left of the centre, which puts the bright spot where the
    // light comes from.
    cairo_pattern_t* glow = cairo_pattern_create_radial(x - radius * 0.35, y - radius * 0.35,
                                                        radius * 0.1, x, y, radius);
    // The lighter colour is capped so that no channel passes 255. For the red lamp (202, 28, 40)
    // the spot is (255, 118, 130) and the edge (151, 21, 30).
    AddStop(glow, 0, std::min(255, r + 90), std::min(255, g + 90), std::min(255, b + 90));
    AddStop(glow, 0.45, r, g, b);
    AddStop(glow, 1, r * 3 / 4, g * 3 / 4, b * 3 / 4);
    cairo_set_source(cr, glow);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    // Gives up this function's reference; the context holds its own for as long as the pattern is
    // its source.
    cairo_pattern_destroy(glow);
}

// Centres the text on centreX by its visible ink, so the result holds for whatever font and size
// cairo uses. The baseline is the line the letters stand on, not their top.
void DrawLabel(cairo_t* cr, const char* text, double centreX, double baseline, double fontSize)
{
    cairo_select_font_face(cr, "DejaVu Sans Condensed", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, fontSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // The bearing is the distance from the pen to the ink. With a bearing of 2, a width of 30 and
    // a centre of 140 the pen goes to 123 and the ink spans 125 to 155.
    cairo_move_to(cr, centreX - extents.x_bearing - extents.width / 2, baseline);
    SetRgb(cr, 64, 68, 66);
    cairo_show_text(cr, text);
}

// Design units: the face spans 10..246 of 256 at every size.
void DrawDevice(cairo_t* cr, int size)
{
    // Pixels per design unit, so 1 / unit is the size of one pixel in design units: 4 for a
    // 64-pixel icon. The sizes below that must not fall under a pixel are derived from it. The
    // scale stays set on the context after the function returns.
    const double unit = size / 256.0;
    cairo_scale(cr, unit, unit);

    // Face: a darker frame around the screen, the panel below.
    RoundedRectangle(cr, 10, 10, 236, 236, 30);
    cairo_pattern_t* frame = cairo_pattern_create_linear(0, 10, 0, 246);
    AddStop(frame, 0, 66, 82, 72);
    AddStop(frame, 1, 34, 44, 38);
    cairo_set_source(cr, frame);
    // Keeps the outline in place, because it is used again as the clip for the panel.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(frame);
    // The clip confines the panel and the dark line to the rounded face, so both can be plain
    // rectangles across the full width. Restoring afterwards lifts it for the parts that follow.
    cairo_save(cr);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 170, 256, 86);
    cairo_pattern_t* panel = cairo_pattern_create_linear(0, 170, 0, 246);
    AddStop(panel, 0, 250, 250, 248);
    AddStop(panel, 1, 204, 207, 205);
    cairo_set_source(cr, panel);
    cairo_fill(cr);
    cairo_pattern_destroy(panel);
    // The dividing line is 3 units thick but at least one pixel: at size 16 a pixel is 16 units,
    // so the line takes 16.
    cairo_rectangle(cr, 0, 170, 256, std::max(3.0, 1 / unit));
    SetRgb(cr, 24, 30, 27);
    cairo_fill(cr);
    cairo_restore(cr);

    // Screen with a faint sheen at its top.
    RoundedRectangle(cr, 30, 30, 196, 124, 12);
    cairo_pattern_t* screen = cairo_pattern_create_linear(0, 30, 0, 154);
    AddStop(screen, 0, 90, 121, 100);
    AddStop(screen, 0.45, 77, 104, 86);
    AddStop(screen, 1, 68, 93, 77);
    cairo_set_source(cr, screen);
    cairo_fill(cr);
    cairo_pattern_destroy(screen);

    // The trunk of the trident lies on a pixel row's centre so that at small sizes its one-pixel
    // lines stay sharp.
    const double pixel = 1 / unit;
    // Finds the pixel row that holds y = 92 and takes its middle. At size 16 a pixel is 16 units:
    // 92 / 16 = 5.75, so row 5 is chosen and the trunk lies at 5.5 * 16 = 88.
    const double trunkY = (std::floor(92 / pixel) + 0.5) * pixel;
    // The shift and the scale are for the trident alone and are undone before the knob is drawn.
    cairo_save(cr);
    cairo_translate(cr, 128, trunkY);
    // Enlarged on small icons, where its details would otherwise run together.
    const double tridentScale = size < 48 ? 1.2 : 1.0;
    cairo_scale(cr, tridentScale, tridentScale);
    SetRgb(cr, 255, 255, 255);
    // The width is scaled along with the trident, so the one-pixel minimum is divided by that
    // scale. At size 16 this gives 16 / 1.2 = 13.3 units, which is one pixel again once drawn.
    DrawTrident(cr, std::max(8.0, pixel / tridentScale));
    cairo_restore(cr);

    // Knob.
    const double knobX = 54;
    const double knobY = 208;
    const double knobRadius = 22;
    // The knob is built from the back to the front: a rim 3 units wider, the shaded cap, and a dip
    // in its middle.
    cairo_arc(cr, knobX, knobY, knobRadius + 3, 0, 2 * M_PI);
    SetRgb(cr, 96, 100, 98);
    cairo_fill(cr);
    cairo_pattern_t* knob = cairo_pattern_create_linear(knobX - knobRadius, knobY - knobRadius,
                                                        knobX + knobRadius, knobY + knobRadius);
    AddStop(knob, 0, 214, 216, 215);
    AddStop(knob, 1, 122, 126, 124);
    cairo_set_source(cr, knob);
    cairo_arc(cr, knobX, knobY, knobRadius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, knobX, knobY, knobRadius * 0.62, 0, 2 * M_PI);
    // Uses the same diagonal as the cap but runs from dark to light, which makes the middle look
    // hollow. The gradient spans the whole knob, so the smaller dip shows just the middle part of
    // it.
    cairo_pattern_t* dip = cairo_pattern_create_linear(knobX - knobRadius, knobY - knobRadius,
                                                       knobX + knobRadius, knobY + knobRadius);
    AddStop(dip, 0, 140, 144, 142);
    AddStop(dip, 1, 196, 198, 197);
    cairo_set_source(cr, dip);
    cairo_fill(cr);

    // Lamps under their words; below 64 pixels the words cannot be read and are left out.
    const double onX = 140;
    const double offX = 206;
    if (size >= 64) {
        // At least 22 units and at least 7 pixels. At size 64 the pixels decide: 7 / 0.25 = 28
        // units. At size 128 they would ask for 14, so 22 applies.
        const double fontSize = std::max(22.0, 7.0 / unit);
        DrawLabel(cr, "ON", onX, 199, fontSize);
        DrawLabel(cr, "OFF", offX, 199, fontSize);
        DrawLamp(cr, onX, 222, 10, 133, 202, 58);
        DrawLamp(cr, offX, 222, 10, 202, 28, 40);
    } else {
        // With no words above them the lamps can be larger, and they move up to the height of the
        // knob.
        DrawLamp(cr, onX, 208, 14, 133, 202, 58);
        DrawLamp(cr, offX, 208, 14, 202, 28, 40);
    }
}

// Draws the shadow on a surface of its own, blurs it, lays it under the device and converts the
// result to straight alpha. The blur works in pixels, so its radius follows the size: 256 / 96
// rounds to 3, while 16 / 96 rounds to 0 and is raised to 1.
Picture DrawIcon(int size)
{
    cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* shadowCr = cairo_create(shadow);
    cairo_scale(shadowCr, size / 256.0, size / 256.0);
    // Lower than the face and a little narrower, so it shows below it and not around its top.
    RoundedRectangle(shadowCr, 18, 30, 220, 222, 30);
    cairo_fill(shadowCr);
    // Drawing on the shadow ends here, before the blur changes its memory directly.
    cairo_destroy(shadowCr);
    // The smallest icon has no room for a wide shadow: it would reach the top corners.
    BlurShadow(shadow, std::max(1, static_cast<int>(std::lround(size / 96.0))), size < 32 ? 1 : 3);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // The shadow is painted while the context is still unscaled, so its pixels map one to one. It
    // has to come before DrawDevice, which scales the context and draws over the shadow.
    cairo_set_source_surface(cr, shadow, 0, 0);
    cairo_paint_with_alpha(cr, 0.55);
    DrawDevice(cr, size);
    cairo_destroy(cr);
    cairo_surface_destroy(shadow);

    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    const auto* data =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    Picture icon{size, size, {}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t p = data[y * stride + x];
            const std::uint32_t a = p >> 24;
            // Outside the drawing: white, nearly but not entirely transparent.
            if (a <= 1) {
                // No icon pixel gets an alpha of 0, and skipping the rest also avoids a division
                // by zero below.
                icon.pixels.push_back(Rgba{255, 255, 255, 1});
                continue;
            }
            // Undoes the multiplication by alpha, with rounding: a channel of 64 at alpha 128
            // gives (64 * 255 + 64) / 128 = 128. The cap takes effect when a channel exceeds its
            // alpha, where the quotient would pass 255 and wrap.
            auto straight = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(
                    std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            // The word holds alpha, red, green and blue from the top byte down. The shift binds
            // tighter than the mask, so no brackets are needed.
            icon.pixels.push_back(Rgba{straight(p >> 16 & 255), straight(p >> 8 & 255),
                                       straight(p & 255), static_cast<std::uint8_t>(a)});
        }
    }
    cairo_surface_destroy(surface);
    return icon;
}

// ---- The no-drop pointer: 32x32, tip at pixel (1,1) ----------------------------------------

constexpr int kNoDropHotX = 1;
// The hotspot goes into the cursor file and has to match the first point of ArrowPath; moving the
// arrow means changing both.
constexpr int kNoDropHotY = 1;

// The arrow's outline through pixel centres, tip first, so that its one-pixel black edge lies on
// whole pixels where it runs straight.
void ArrowPath(cairo_t* cr)
{
    // Pixel numbers, with halves where a slanted edge looks better between two pixels. The half
    // added below moves each to the pixel's centre, so a line one unit wide at x = 1.5 covers
    // exactly the column from 1 to 2.
    const double points[][2] = {{1, 1},   {1, 18},   {5, 14},     {8.5, 21},
                                {11, 20}, {8, 13.5}, {13.5, 13.5}};
    cairo_move_to(cr, points[0][0] + 0.5, points[0][1] + 0.5);
    for (const auto& point : points) {
        cairo_line_to(cr, point[0] + 0.5, point[1] + 0.5);
    }
    cairo_close_path(cr);
}

// The "no entry" sign: a ring crossed by a bar from upper left to lower right.
void NoEntryPath(cairo_t* cr, double centreX, double centreY, double radius)
{
    // Keeps the ring from being joined to an earlier path. The path is meant to be stroked, since
    // the bar has no area to fill.
    cairo_new_sub_path(cr);
    cairo_arc(cr, centreX, centreY, radius, 0, 2 * M_PI);
    // Half the bar's extent along each axis, the radius times the cosine of 45 degrees, so both
    // ends lie on the ring: 6.25 gives about 4.42.
    const double reach = radius * M_SQRT1_2;
    cairo_move_to(cr, centreX - reach, centreY - reach);
    cairo_line_to(cr, centreX + reach, centreY + reach);
}

// A drawn surface with straight alpha, as cairo writes it to a PNG file: a fully transparent
// pixel is black.
Picture StraightPicture(cairo_surface_t* surface)
{
    // Reads the surface's memory without flushing it, so the caller has to flush first.
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    const auto* data =
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = data[y * stride + x];
            const std::uint32_t a = p >> 24;
            auto straight = [a](std::uint32_t c) {
                // A pixel with alpha 0 has no colour to recover, and dividing by its alpha is not
                // possible.
                return static_cast<std::uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a);
            };
            picture.pixels.push_back(Rgba{straight(p >> 16 & 255), straight(p >> 8 & 255),
                                          straight(p & 255), static_cast<std::uint8_t>(a)});
        }
    }
    return picture;
}

// Paints in layers from the back: the white arrow, its black edge, a white disc and the red sign.
// The result keeps its alpha, so the soft edges blend with any ground.
Picture DrawNoDropPointer()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(surface);
    // Sharp corners are cut, so that the tip's outline ends in pixel (1,1) and not above it.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // A limit of 2 cuts corners sharper than 60 degrees. The tip has 45 degrees, between the
    // upright left edge and the diagonal, so it is cut.
    cairo_set_miter_limit(cr, 2);

    ArrowPath(cr);
    SetRgb(cr, 255, 255, 255);
    // The same path serves twice. The edge is stroked after the fill, so that the inner half of
    // the line is not painted over with white.
    cairo_fill_preserve(cr);
    SetRgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // A white disc under the sign: its rim keeps the red apart from a red or dark ground, and
    // the arrow's tail does not show through the ring.
    const double centre = 23;
    const double radius = 6.25;
    const double redWidth = 2.5;
    // The radius is 6.25 + 1.25 + 1.5 = 9. Around a centre of 23 the disc spans 14 to 32 and just
    // reaches the border of the 32-pixel surface, so a larger sign would be cut off.
    cairo_arc(cr, centre, centre, radius + redWidth / 2 + 1.5, 0, 2 * M_PI);
    SetRgb(cr, 255, 255, 255);
    cairo_fill(cr);
    // The bar ends on the ring's centre line, where half the ring's width hides its flat ends.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // Ring and bar form one path and are stroked at once, so the soft edges where they meet are
    // not blended twice.
    NoEntryPath(cr, centre, centre, radius);
    SetRgb(cr, 214, 24, 28);
    cairo_set_line_width(cr, redWidth);
    cairo_stroke(cr);

    cairo_destroy(cr);
    // StraightPicture reads the memory directly and relies on this flush.
    cairo_surface_flush(surface);
    Picture pointer = StraightPicture(surface);
    cairo_surface_destroy(surface);
    return pointer;
}

// ---- Encoding ------------------------------------------------------------------------------

void PutLe16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, std::uint32_t value)
{
    PutLe16(out, value & 0xffff);
    PutLe16(out, value >> 16);
}

// The 40-byte header shared by BMP files, icon images and cursors. A positive height means that
// the rows follow from the bottom up, so the encoders write them in that order.
void PutInfoHeader(Bytes& out, int width, int height, int bitsPerPixel, std::uint32_t imageSize)
{
    PutLe32(out, 40);
    PutLe32(out, static_cast<std::uint32_t>(width));
    PutLe32(out, static_cast<std::uint32_t>(height));
    // One colour plane, as the format requires.
    PutLe16(out, 1);
    PutLe16(out, static_cast<std::uint32_t>(bitsPerPixel));
    // Compression 0: plain, uncompressed pixels.
    PutLe32(out, 0);
    PutLe32(out, imageSize);
    // Horizontal and vertical resolution and the two palette counts, none of which is needed for
    // these pictures.
    for (int i = 0; i < 4; ++i) {
        PutLe32(out, 0);
    }
}

// Bottom-up BMP. Transparency is by key colour, so 32-bit files get alpha bytes of zero.
Bytes EncodeBmp(const Picture& picture, int bitsPerPixel)
{
    const int bytesPerPixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of four bytes. The edit glyph is 33 pixels wide at 3 bytes, so
    // its 99 bytes become 100; a 16-pixel row has 48 and needs no padding.
    const int stride = (picture.width * bytesPerPixel + 3) / 4 * 4;
    const auto imageSize = static_cast<std::uint32_t>(stride * picture.height);
    Bytes out{'B', 'M'};
    // The pixels start after the 14 bytes of the file header and the 40 of the info header. A 16
    // by 16 glyph at 24 bits thus makes a file of 54 + 768 = 822 bytes.
    PutLe32(out, 54 + imageSize);
    PutLe32(out, 0);
    PutLe32(out, 54);
    PutInfoHeader(out, picture.width, picture.height, bitsPerPixel, imageSize);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.At(x, y);
            // BMP stores blue first.
            out.insert(out.end(), {p.b, p.g, p.r});
            if (bytesPerPixel == 4) {
                out.push_back(0);
            }
        }
        // Growing the vector appends zeros, which serve as the row padding.
        out.resize(out.size() + static_cast<std::size_t>(stride - picture.width * bytesPerPixel));
    }
    return out;
}

// Writes a two-letter mark, the count and the common width and height, then the pixels of each
// image from the top down without padding. Four images of 16 by 16 take 14 + 4 * 1024 = 4110
// bytes. The list must not be empty, as the first image supplies the size.
Bytes EncodeImageList(const std::vector<Picture>& images)
{
    Bytes out{'L', 'i'};
    PutLe32(out, static_cast<std::uint32_t>(images.size()));
    PutLe32(out, static_cast<std::uint32_t>(images.front().width));
    PutLe32(out, static_cast<std::uint32_t>(images.front().height));
    for (const Picture& image : images) {
        // The size is stored once for all images, so a differing one could not be separated from
        // the next when read.
        if (image.width != images.front().width || image.height != images.front().height) {
            throw std::runtime_error("image-list pictures differ in size");
        }
        for (const Rgba& p : image.pixels) {
            // Gives all fully transparent pixels the same four bytes, whatever colour was under
            // them.
            const Rgba stored = p.a == 0 ? kClear : p;
            out.insert(out.end(), {stored.b, stored.g, stored.r, stored.a});
        }
    }
    return out;
}

// Pixels bottom-up, then an AND mask of zeros: the alpha channel alone decides transparency.
Bytes EncodeIconImage(const Picture& icon)
{
    // The mask has one bit per pixel, with rows padded to 32 bits: 16 pixels take 4 bytes, 48 take
    // 8.
    const int maskStride = (icon.width + 31) / 32 * 4;
    const auto imageSize =
        static_cast<std::uint32_t>(icon.width * icon.height * 4 + maskStride * icon.height);
    Bytes out;
    // The format counts the colour rows and the mask rows together, hence twice the height. For
    // size 16 the image has 1024 bytes of colour and 64 of mask, 1128 with the header.
    PutInfoHeader(out, icon.width, 2 * icon.height, 32, imageSize);
    for (int y = icon.height - 1; y >= 0; --y) {
        for (int x = 0; x < icon.width; ++x) {
            const Rgba& p = icon.At(x, y);
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    }
    // The bytes appended are zeros, which make up the whole mask.
    out.resize(out.size() + static_cast<std::size_t>(maskStride * icon.height));
    return out;
}

// The pointer's hotspot, then its picture as an icon image.
Bytes EncodeCursorImage(const Picture& pointer, int hotX, int hotY)
{
    Bytes out;
    // The hotspot takes 4 bytes, so the 32 by 32 pointer comes to 4 + 40 + 4096 + 128 = 4268
    // bytes.
    PutLe16(out, static_cast<std::uint32_t>(hotX));
    PutLe16(out, static_cast<std::uint32_t>(hotY));
    const Bytes image = EncodeIconImage(pointer);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Builds the directory of the icon: 6 bytes of header and 14 for each image, 90 bytes for six
// sizes. The images themselves are not included, just their length and id. Both lists have to be
// equally long and in the same order.
Bytes EncodeIconGroup(const std::vector<int>& sizes, const std::vector<Bytes>& images)
{
    Bytes out;
    PutLe16(out, 0);
    // Type 1 marks an icon.
    PutLe16(out, 1);
    PutLe16(out, static_cast<std::uint32_t>(sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Width and height have one byte each, so 256 does not fit and is written as 0 by
        // convention.
        const auto stored = static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]);
        out.insert(out.end(), {stored, stored, 0, 0});
        PutLe16(out, 1);
        PutLe16(out, 32);
        PutLe32(out, static_cast<std::uint32_t>(images[i].size()));
        // Ids count from 1. They link an entry to its image, and main names the image files after
        // them.
        PutLe16(out, static_cast<std::uint32_t>(i + 1));
    }
    return out;
}

// Creates missing directories and replaces an existing file. Throws when the file cannot be opened
// or written.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps bytes that look like line ends from being translated on platforms that do
    // so.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, because writing to a stream that is not open leaves it in
    // a failed state.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// ---- Review: PNG copies and the sheet ------------------------------------------------------

cairo_surface_t* SurfaceOf(const TRgbaImage& image)
{
    // The surface belongs to the caller, who has to destroy it. The pixels go the opposite way to
    // StraightPicture: from straight alpha to the multiplied form cairo blends with.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p =
                &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
            const std::uint32_t a = p[3];
            // Adding 127 rounds to the nearest level: 200 at alpha 128 gives 25727 / 255, which is
            // 100. The result cannot exceed the alpha, as cairo requires.
            auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            data[y * stride + x] = a << 24 | premultiplied(p[0]) << 16 | premultiplied(p[1]) << 8 |
                                   premultiplied(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// What is drawn behind a picture, so that its transparent parts and soft edges can be judged.
enum class Ground
{
    Checkerboard,
    Dark,
};

// Collects pictures on one large surface. A pen moves right with each picture and down with each
// row, so the order of the calls is the layout. Nothing reaches the disk until Write.
class ReviewSheet
{
public:
    static constexpr int kWidth = 1280;
    // Rows wrap at the width but nothing watches the height, and cairo drops what falls outside.
    // Adding rows may mean raising this.
    static constexpr int kHeight = 1480;

    // The font is chosen once here and stays in force, as Show sets just its size.
    ReviewSheet()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)),
          cr_(cairo_create(surface_))
    {
        cairo_set_source_rgb(cr_, 0.72, 0.72, 0.72);
        cairo_paint(cr_);
        cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
    }
    ~ReviewSheet()
    {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // The sheet owns its surface and context; a copy would release both a second time.
    ReviewSheet(const ReviewSheet&) = delete;
    ReviewSheet& operator=(const ReviewSheet&) = delete;

    // Shows a picture enlarged over a checkerboard (or a dark ground) at the pen, with a label
    // above it, and moves the pen right.
    void Show(const TRgbaImage& image, int zoom, const std::string& label,
              Ground ground = Ground::Checkerboard)
    {
        const int width = image.width * zoom;
        const int height = image.height * zoom;
        // Keeps a margin of 20 pixels at the right, equal to the one at the left. The pen moves to
        // a new row before anything is drawn, so label and picture stay together.
        if (x_ + width > kWidth - 20) {
            NewRow();
        }
        cairo_set_source_rgb(cr_, 0.1, 0.1, 0.1);
        cairo_set_font_size(cr_, 13);
        cairo_move_to(cr_, x_, y_ + 14);
        cairo_show_text(cr_, label.c_str());
        // The label's baseline is 14 below the pen; the picture begins at 20.
        const int top = y_ + 20;
        // The squares measure 8 sheet pixels whatever the zoom. Those at the right and lower edges
        // are cut so that the ground is exactly as large as the picture.
        for (int cy = 0; cy < height; cy += 8) {
            for (int cx = 0; cx < width; cx += 8) {
                const bool even = (cx / 8 + cy / 8) % 2 == 0;
                const double shade = ground == Ground::Dark ? 0.16 : even ? 0.95 : 0.82;
                cairo_set_source_rgb(cr_, shade, shade, shade);
                cairo_rectangle(cr_, x_ + cx, top + cy, std::min(8, width - cx),
                                std::min(8, height - cy));
                cairo_fill(cr_);
            }
        }
        cairo_surface_t* picture = SurfaceOf(image);
        cairo_save(cr_);
        cairo_translate(cr_, x_, top);
        cairo_scale(cr_, zoom, zoom);
        cairo_set_source_surface(cr_, picture, 0, 0);
        // Shows enlarged pixels as sharp squares. The filter belongs to the current source, so it
        // has to be set after the source; a new source starts with a smoothing one.
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(picture);
        // Small pictures still take up 64 pixels, which leaves room for their labels. A 16-pixel
        // icon at zoom 1 moves the pen by 64 + 18 = 82.
        x_ += std::max(width, 64) + 18;
        // The tallest picture, with its 20 pixels of label, decides where the next row starts.
        rowHeight_ = std::max(rowHeight_, height + 20);
    }

    // Extra room between groups of pictures in the same row.
    void Gap() { x_ += 40; }

    // Goes below the tallest picture of the row and back to the left margin. In an empty row it
    // still moves down by 24.
    void NewRow()
    {
        x_ = 20;
        y_ += rowHeight_ + 24;
        rowHeight_ = 0;
    }

    void Write(const std::filesystem::path& path)
    {
        cairo_surface_flush(surface_);
        if (cairo_surface_write_to_png(surface_, path.c_str()) != CAIRO_STATUS_SUCCESS) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }

private:
    // Must stay declared before the context, because members are initialised in this order and the
    // context is created from the surface.
    cairo_surface_t* surface_;
    cairo_t* cr_;
    // The pen: the upper left corner of the next label.
    int x_ = 20;
    int y_ = 16;
    int rowHeight_ = 0;
};

// The payload form a glyph property carries, so the sheet shows what the program will show.
Bytes AsPayload(const Bytes& file)
{
    // The length of the file in four bytes, then the file itself.
    Bytes payload;
    PutLe32(payload, static_cast<std::uint32_t>(file.size()));
    payload.insert(payload.end(), file.begin(), file.end());
    return payload;
}

// Counts pixels whose alpha is exactly 0, so nearly transparent ones are left out. Alpha is the
// fourth byte of each pixel, hence the start at 3 and the step of 4.
int CountTransparent(const TRgbaImage& image)
{
    int count = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        count += image.rgba[i] == 0 ? 1 : 0;
    }
    return count;
}

} // namespace

// Draws and encodes each picture, writes it and decodes the encoded bytes again for the sheet. The
// exit status is 2 for wrong usage, 1 for a failure and 0 for success.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <repository root>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path resources = root / "resources";
    try {
        // Lives inside the try block and is written last. After a failure the picture files
        // already written remain, but no new sheet appears.
        ReviewSheet sheet;

        struct Bitmap
        {
            std::string path;
            Picture picture;
            int bitsPerPixel;
            // Number of cells side by side in the bitmap; 0 marks a menu bitmap, which has no
            // button states to show.
            int glyphCount;
        };
        const Picture moveUp = MoveUpBitmap();
        const std::vector<Bitmap> bitmaps = {
            {"glyphs/btnStart.bmp", StartGlyph(), 24, 1},
            {"glyphs/btnAdd.bmp", AddGlyph(), 24, 1},
            {"glyphs/btnEdit.bmp", EditGlyph(), 24, 2},
            {"glyphs/btnDelete.bmp", DeleteGlyph(), 32, 1},
            {"glyphs/btnOptions.bmp", OptionsGlyph(), 24, 1},
            {"glyphs/btnExit.bmp", ExitGlyph(), 32, 1},
            {"menu/miMoveUp.bmp", moveUp, 24, 0},
            {"menu/miMoveDown.bmp", FlippedVertically(moveUp), 24, 0},
        };
        for (const Bitmap& bitmap : bitmaps) {
            const Bytes file = EncodeBmp(bitmap.picture, bitmap.bitsPerPixel);
            WriteFile(resources / bitmap.path, file);
            // Works on the bytes just written and not on the drawing, so a mistake in the encoding
            // or in the key colour shows on the sheet and in the printed count.
            const TRgbaImage decoded = DecodeImagePayload(AsPayload(file));
            std::printf("%-22s %4zu bytes, %3d transparent\n", bitmap.path.c_str(), file.size(),
                        CountTransparent(decoded));
            const std::string name = std::filesystem::path(bitmap.path).stem().string();
            sheet.Show(decoded, 8, name);
            if (bitmap.glyphCount > 0) {
                // Button glyphs are also shown as they look in each state, by the same functions
                // the components provide for it.
                const std::vector<TRgbaImage> cells = SplitGlyphCells(decoded, bitmap.glyphCount);
                const std::pair<TButtonState, const char*> states[] = {
                    {TButtonState::Normal, "normal"},
                    {TButtonState::Hot, "hot"},
                    {TButtonState::Pressed, "pressed"},
                    {TButtonState::Disabled, "disabled"},
                };
                for (const auto& [state, stateName] : states) {
                    sheet.Show(GlyphForState(cells, state), 4, stateName);
                }
            }
            sheet.Gap();
        }
        const Bytes noDrop = EncodeCursorImage(DrawNoDropPointer(), kNoDropHotX, kNoDropHotY);
        WriteFile(resources / "cursors" / "crNoDrop.bin", noDrop);
        // Reads the pointer back from its encoded form, as with the bitmaps.
        const TRgbaImage noDropRead = DecodeCursorImage(noDrop).image;
        std::printf("cursors/crNoDrop.bin        %3d transparent\n", CountTransparent(noDropRead));
        sheet.Show(noDropRead, 4, "crNoDrop");
        // At its real size on both grounds, where one can judge whether the white rim and the
        // black edge stand out.
        sheet.Show(noDropRead, 1, "on light");
        sheet.Show(noDropRead, 1, "on dark", Ground::Dark);
        sheet.Show(noDropRead, 4, "crNoDrop on dark", Ground::Dark);
        sheet.NewRow();

        // The order decides each picture's index in the list, so code that refers to an image by
        // number depends on it.
        const std::vector<Picture> listImages = {CubeImage(), QImage(), ScreenImage(),
                                                 FlashDriveImage()};
        const Bytes list = EncodeImageList(listImages);
        WriteFile(resources / "imlVMs.li", list);
        int index = 0;
        for (const TRgbaImage& image : DecodeImageListStream(list)) {
            std::printf("imlVMs.li image %d      %3d transparent\n", index,
                        CountTransparent(image));
            sheet.Show(image, 8, "imlVMs " + std::to_string(index++));
        }
        sheet.NewRow();

        // The order sets the ids 1 to 6, and the enlarged row below takes the first four.
        const std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
        std::vector<Bytes> iconImages;
        for (const int size : sizes) {
            iconImages.push_back(EncodeIconImage(DrawIcon(size)));
        }
        const Bytes group = EncodeIconGroup(sizes, iconImages);
        WriteFile(resources / "icon" / "mainicon.group", group);
        // The ids come from the encoded group and not from a counter, so the file names agree with
        // what a reader of the group will look up. Entries and images are matched by position.
        const std::vector<TIconEntry> entries = ParseIconGroup(group);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string name = "image-" + std::to_string(entries[i].id);
            WriteFile(resources / "icon" / (name + ".bin"), iconImages[i]);
            const TRgbaImage icon = DecodeIconImage(iconImages[i]);
            std::printf("icon %-17s %6zu bytes\n", name.c_str(), iconImages[i].size());
            sheet.Show(icon, 1, "icon " + std::to_string(entries[i].width));
        }
        sheet.NewRow();
        // Brings the four smallest sizes to about 256 pixels: 16 is enlarged 16 times, 32 by 8 and
        // 64 by 4. For 48 the division gives 5, so that icon comes out 240 wide.
        for (std::size_t i = 0; i < 4; ++i) {
            const TRgbaImage icon = DecodeIconImage(iconImages[i]);
            sheet.Show(icon, static_cast<int>(256 / entries[i].width),
                       "icon " + std::to_string(entries[i].width) + " enlarged");
        }
        sheet.Write(resources / "sheet.png");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "draw_pictures: %s\n", failure.what());
        return 1;
    }
    return 0;
}
