/*
 * Produces the picture a button shows. The stages follow one another: DecodeImagePayload unwraps
 * the length-prefixed BMP, SplitGlyphCells cuts the result into cells, and GlyphForState picks a
 * cell or derives one from cell 0. The derived pictures are computed on copies, so the cells can
 * serve further states. The channel effects use integer arithmetic throughout, which keeps their
 * rounding exact.
 */
#include "components/pictures/glyph.h"

#include "components/core/exception.h"

#include <algorithm>
#include <string>

namespace components {

namespace {

// numerator / denominator rounded to the nearest integer, halves to the even neighbour.
unsigned RoundHalfEven(unsigned numerator, unsigned denominator)
{
    // Doubling the remainder compares it with one half without fractions. For 5856 / 64 = 91.5 the
    // quotient 91 is odd, so the result is 92; for 104 / 16 = 6.5 it stays 6.
    const unsigned quotient = numerator / denominator;
    const unsigned twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1)) {
        return quotient + 1;
    }
    return quotient;
}

// Calls map with a pointer to the red byte of each pixel; alpha is at offset 3 and is left alone
// only if map leaves it alone. The image is taken by value, so the caller's cell does not change.
template <typename ChannelMap> TRgbaImage MapColour(TRgbaImage image, ChannelMap map)
{
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        map(&image.rgba[i]);
    }
    return image;
}

} // namespace

// The result fits a byte over the whole range: 0 gives 68, and 255 gives 16337 / 64, rounded to
// 255.
std::uint8_t Brightened(std::uint8_t c)
{
    // 0.734375 c + 68 = (47 c + 68 * 64) / 64
    return static_cast<std::uint8_t>(RoundHalfEven(47u * c + 68u * 64u, 64));
}

std::uint8_t Darkened(std::uint8_t c)
{
    // 0.8125 c = 13 c / 16
    return static_cast<std::uint8_t>(RoundHalfEven(13u * c, 16));
}

TRgbaImage DecodeImagePayload(std::span<const std::uint8_t> payload)
{
    const std::uint32_t length = ReadLe32(payload, 0, "picture payload length");
    // The length read has proved that 4 bytes exist, so the subtraction cannot wrap. Bytes after
    // the claimed length are ignored.
    if (length > payload.size() - 4) {
        throw EInvalidGraphic("Picture payload claims " + std::to_string(length) +
                              " bytes but holds " + std::to_string(payload.size() - 4));
    }
    const std::span<const std::uint8_t> image = payload.subspan(4, length);
    if (image.size() < 2 || image[0] != 'B' || image[1] != 'M') {
        throw EInvalidGraphic("Picture payload holds no known image format");
    }
    return DecodeBmp(image);
}

std::vector<TRgbaImage> SplitGlyphCells(const TRgbaImage& glyph, int numGlyphs)
{
    if (glyph.width <= 0 || glyph.height <= 0) {
        return {};
    }
    // The inner max treats a numGlyphs of zero or less as 1, and the outer one keeps the width
    // from becoming 0 when there are more glyphs than columns.
    const int cellWidth = std::max(1, glyph.width / std::max(1, numGlyphs));
    // The count follows from the cell width and can exceed numGlyphs: width 5 with 3 glyphs gives
    // cells 1 wide and 5 of them. Width 50 with 4 glyphs gives 4 cells of 12, with 2 columns left
    // over.
    const int count = glyph.width / cellWidth;
    const auto rowBytes = static_cast<std::size_t>(glyph.width) * 4;
    const auto cellRowBytes = static_cast<std::size_t>(cellWidth) * 4;
    std::vector<TRgbaImage> cells(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        TRgbaImage& cell = cells[static_cast<std::size_t>(k)];
        cell.width = cellWidth;
        cell.height = glyph.height;
        cell.rgba.reserve(cellRowBytes * static_cast<std::size_t>(glyph.height));
        for (int y = 0; y < glyph.height; ++y) {
            const auto first = glyph.rgba.begin() + static_cast<std::ptrdiff_t>(
                                                        static_cast<std::size_t>(y) * rowBytes +
                                                        static_cast<std::size_t>(k) * cellRowBytes);
            cell.rgba.insert(cell.rgba.end(), first,
                             first + static_cast<std::ptrdiff_t>(cellRowBytes));
        }
    }
    return cells;
}

TRgbaImage GlyphForState(const std::vector<TRgbaImage>& cells, TButtonState state)
{
    if (cells.empty()) {
        return {};
    }
    // The order of TButtonState is the cell order, so reordering its values would change which
    // cell is chosen.
    const auto position = static_cast<std::size_t>(state);
    if (position < cells.size()) {
        return cells[position];
    }
    switch (state) {
    case TButtonState::Hot:
        return MapColour(cells[0],
                         [](std::uint8_t* p) { std::transform(p, p + 3, p, Brightened); });
    case TButtonState::Pressed:
        return MapColour(cells[0], [](std::uint8_t* p) { std::transform(p, p + 3, p, Darkened); });
    case TButtonState::Disabled:
        return MapColour(cells[0], [](std::uint8_t* p) {
            // The mean is computed before fill overwrites its inputs, and it is cut, not rounded:
            // 10, 20, 31 gives 20.
            std::fill(p, p + 3, static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3));
        });
    case TButtonState::Normal:
    case TButtonState::Latched:
        break;
    }
    return cells[0];
}

} // namespace components
