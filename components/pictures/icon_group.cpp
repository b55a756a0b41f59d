/*
 * Reads the directory of an icon group, chooses an entry by width, and converts single icon images
 * to either R,G,B,A bytes or packed ARGB values. Both converters begin with CheckIconImage and
 * afterwards use raw pointers without further tests, so their layout arithmetic has to agree with
 * that check. They treat the mask alike: a set bit clears the alpha and keeps the colour. The
 * directory and the images are parsed independently, and comparing an entry's byte count with its
 * image is left to the caller.
 */
#include "components/pictures/icon_group.h"

#include "components/core/exception.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

namespace components {

namespace {

constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// An icon group cannot even express a side above 256; a little room for odd writers.
constexpr std::int32_t kMaxSide = 1024;

// A byte cannot hold 256, so 0 stands for it.
int SideFromByte(std::uint8_t stored)
{
    return stored == 0 ? 256 : stored;
}

} // namespace

std::vector<TIconEntry> ParseIconGroup(std::span<const std::uint8_t> group)
{
    const std::uint16_t reserved = ReadLe16(group, 0, "icon group header");
    const std::uint16_t type = ReadLe16(group, 2, "icon group header");
    const std::uint16_t count = ReadLe16(group, 4, "icon group header");
    if (reserved != 0 || type != 1) {
        throw EInvalidGraphic("Invalid icon group: header is not that of an icon group");
    }
    if (count == 0) {
        throw EInvalidGraphic("Invalid icon group: it names no images");
    }
    std::vector<TIconEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Entries follow the header without gaps: entry 2 begins at 6 + 2 * 14 = 34.
        const std::size_t at = kGroupHeaderSize + i * kGroupEntrySize;
        const std::uint32_t bytes = ReadLe32(group, at + 8, "icon group entry");
        // This read reaches the last two bytes of the entry. Once it has succeeded, the unchecked
        // group[at] and group[at + 1] below are within the data.
        const std::uint16_t id = ReadLe16(group, at + 12, "icon group entry");
        entries.push_back(TIconEntry{SideFromByte(group[at]), SideFromByte(group[at + 1]),
                                     ReadLe16(group, at + 6, "icon group entry"), bytes, id});
    }
    return entries;
}

namespace {

// The checks made before any pixel is read.
void CheckIconImage(std::span<const std::uint8_t> image)
{
    const std::uint32_t headerSize = ReadLe32(image, 0, "icon image header");
    if (headerSize != kInfoHeaderSize) {
        throw EInvalidGraphic("Invalid icon image: unsupported header of " +
                              std::to_string(headerSize) + " bytes");
    }
    // Has to precede the subtraction from image.size() further down, which would otherwise wrap
    // for short data.
    if (image.size() < kInfoHeaderSize) {
        throw EInvalidGraphic("Invalid icon image: the data ends inside its header");
    }
    const auto width = static_cast<std::int32_t>(ReadLe32(image, 4, "icon image header"));
    const auto doubleHeight = static_cast<std::int32_t>(ReadLe32(image, 8, "icon image header"));
    const std::uint16_t bitsPerPixel = ReadLe16(image, 14, "icon image header");
    const std::uint32_t compression = ReadLe32(image, 16, "icon image header");
    // The width is bounded before it is doubled, so 2 * width cannot overflow. The stored height
    // counts the picture and its mask together, hence 32 for a 16-pixel icon.
    if (width <= 0 || width > kMaxSide || doubleHeight != 2 * width) {
        throw EInvalidGraphic("Invalid icon image: absurd dimensions " + std::to_string(width) +
                              "x" + std::to_string(doubleHeight));
    }
    if (bitsPerPixel != 32 || compression != 0) {
        throw EInvalidGraphic("Invalid icon image: only uncompressed 32-bit images are supported");
    }
    const auto side = static_cast<std::size_t>(width);
    // Mask rows hold one bit per pixel, rounded up to whole 32-bit units: side 48 gives 79 / 32 =
    // 2 units, or 8 bytes.
    const std::size_t maskStride = (side + 31) / 32 * 4;
    // A 16-pixel icon needs 1024 bytes of pixels and 4 * 16 = 64 of mask after the header. Surplus
    // bytes are accepted.
    if (image.size() - kInfoHeaderSize < side * side * 4 + maskStride * side) {
        throw EInvalidGraphic("Invalid icon image: the data ends before its pixels and mask");
    }
}

// A stored B,G,R,A pixel as 0xAARRGGBB: on a little-endian machine the four bytes read at once.
unsigned long StoredArgb(const std::uint8_t* pixel)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t value = 0;
        // Copied with memcpy because the pixel need not be aligned for a 32-bit read. The bytes 10
        // 20 30 ff become 0xff302010.
        std::memcpy(&value, pixel, sizeof value);
        return value;
    } else {
        return static_cast<unsigned long>(pixel[0]) | static_cast<unsigned long>(pixel[1]) << 8 |
               static_cast<unsigned long>(pixel[2]) << 16 |
               static_cast<unsigned long>(pixel[3]) << 24;
    }
}

} // namespace

TRgbaImage DecodeIconImage(std::span<const std::uint8_t> image)
{
    CheckIconImage(image);
    // The check has limited the width to 1 to 1024, so the unsigned value can be used directly as
    // the side.
    const auto side = static_cast<std::size_t>(ReadLe32(image, 4, "icon image header"));
    const std::size_t pixelBytes = side * side * 4;
    const std::size_t maskStride = (side + 31) / 32 * 4;
    const std::uint8_t* const pixels = image.data() + kInfoHeaderSize;
    const std::uint8_t* const mask = pixels + pixelBytes;

    TRgbaImage decoded;
    decoded.width = static_cast<int>(side);
    decoded.height = static_cast<int>(side);
    decoded.rgba.resize(pixelBytes);
    std::uint8_t* target = decoded.rgba.data();
    for (std::size_t y = 0; y < side; ++y) {
        // Pixels and mask are both stored bottom row first, so one row number serves both.
        const std::size_t storedRow = side - 1 - y;
        const std::uint8_t* source = pixels + storedRow * side * 4;
        const std::uint8_t* const maskRow = mask + storedRow * maskStride;
        for (std::size_t x = 0; x < side; ++x, source += 4, target += 4) {
            // The leftmost pixel is in the high bit: x = 10 reads byte 1 and shifts it right by 7
            // - 2 = 5.
            const bool masked = (maskRow[x / 8] >> (7 - x % 8) & 1) != 0;
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = masked ? 0 : source[3];
        }
    }
    return decoded;
}

void AppendIconImageArgb(std::span<const std::uint8_t> image, std::vector<unsigned long>& values)
{
    // Runs before values is resized, so a rejected image leaves the list as it was.
    CheckIconImage(image);
    const auto side = static_cast<std::size_t>(ReadLe32(image, 4, "icon image header"));
    const std::size_t maskStride = (side + 31) / 32 * 4;
    const std::uint8_t* const pixels = image.data() + kInfoHeaderSize;
    const std::uint8_t* const mask = pixels + side * side * 4;

    // The old length is kept as an index, since resize may move the elements; the pointer is taken
    // only afterwards. A 16-pixel icon adds 2 + 256 values.
    const std::size_t first = values.size();
    values.resize(first + 2 + side * side);
    unsigned long* target = values.data() + first;
    *target++ = side;
    *target++ = side;
    for (std::size_t y = 0; y < side; ++y) {
        const std::size_t storedRow = side - 1 - y;
        const std::uint8_t* source = pixels + storedRow * side * 4;
        const std::uint8_t* const maskRow = mask + storedRow * maskStride;
        // The copy loop moves target on, so the start of the row is kept for the mask pass.
        unsigned long* const row = target;
        for (std::size_t x = 0; x < side; ++x, source += 4)
            *target++ = StoredArgb(source);
        // A set mask bit takes its pixel's alpha away; mostly no bit of a whole byte is set.
        for (std::size_t x = 0; x < side; x += 8) {
            const unsigned maskBits = maskRow[x / 8];
            if (maskBits == 0)
                continue;
            // The limit stops at the row's end when the side is no multiple of 8: with side 20 the
            // last byte covers pixels 16 to 19, and its padding bits are not looked at.
            for (std::size_t i = x; i < std::min(side, x + 8); ++i)
                if ((maskBits >> (7 - i % 8) & 1) != 0)
                    row[i] &= 0x00ffffffUL;
        }
    }
}

std::size_t BestFitIcon(const std::vector<TIconEntry>& entries, int wantedWidth)
{
    if (entries.empty()) {
        throw EInvalidGraphic("Icon group has no images to choose from");
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // The strict comparison keeps the earlier entry on a tie: for widths 16, 32, 48 and a
        // wanted 24, both 16 and 32 are 8 away and index 0 stays.
        if (std::abs(entries[i].width - wantedWidth) <
            std::abs(entries[best].width - wantedWidth)) {
            best = i;
        }
    }
    return best;
}

} // namespace components
