/*
 * Turns the bytes of a BMP file into top-down R,G,B,A pixels, and supplies the bounds-checked
 * little-endian reads that the icon, cursor, glyph and image-list decoders build on. DecodeBmp
 * first reads and judges the header fields, then proves that the pixel block lies inside the file,
 * and only then walks the pixels through raw pointers. Those pointers carry no checks of their
 * own, so the checks have to stay ahead of them. A rejected file leaves as EInvalidGraphic, and no
 * state is kept between calls.
 */
#include "components/pictures/bitmap.h"

#include "components/core/exception.h"

#include <string>

namespace components {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Larger pictures are not what a BMP of this program holds; refusing them early keeps a corrupt
// header from asking for gigabytes.
constexpr std::int64_t kMaxSide = 16384;

[[noreturn]] void Fail(const std::string& what)
{
    throw EInvalidGraphic("Invalid bitmap: " + what);
}

// Comparing the count with what is left after the offset avoids the sum offset + count, which
// could wrap around and pass. The offset test must come first, since it keeps data.size() - offset
// from wrapping. With 54 bytes and offset 50, a count of 4 passes and 5 throws.
void RequireBytes(std::span<const std::uint8_t> data, std::size_t offset, std::size_t count,
                  const char* what)
{
    if (offset > data.size() || count > data.size() - offset) {
        throw EInvalidGraphic(std::string("Picture data ends inside the ") + what);
    }
}

} // namespace

std::uint16_t ReadLe16(std::span<const std::uint8_t> data, std::size_t offset, const char* what)
{
    RequireBytes(data, offset, 2, what);
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

std::uint32_t ReadLe32(std::span<const std::uint8_t> data, std::size_t offset, const char* what)
{
    RequireBytes(data, offset, 4, what);
    // Each byte is widened to 32 unsigned bits before its shift, so the top byte never lands in
    // the sign bit of an int.
    return static_cast<std::uint32_t>(data[offset]) |
           static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

TRgbaImage DecodeBmp(std::span<const std::uint8_t> file)
{
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        Fail("the signature BM is missing");
    }
    const std::uint32_t pixelOffset = ReadLe32(file, 10, "bitmap file header");
    const std::uint32_t headerSize = ReadLe32(file, kFileHeaderSize, "bitmap info header");
    if (headerSize < kInfoHeaderSize) {
        Fail("unsupported info header of " + std::to_string(headerSize) + " bytes");
    }
    // A header longer than 40 bytes is accepted, although only fields within the first 40 are
    // read; its declared length must still fit in the file.
    RequireBytes(file, kFileHeaderSize, headerSize, "bitmap info header");
    const auto width = static_cast<std::int32_t>(ReadLe32(file, 18, "bitmap width"));
    const auto storedHeight = static_cast<std::int32_t>(ReadLe32(file, 22, "bitmap height"));
    const std::uint16_t planes = ReadLe16(file, 26, "bitmap planes");
    const std::uint16_t bitsPerPixel = ReadLe16(file, 28, "bitmap depth");
    const std::uint32_t compression = ReadLe32(file, 30, "bitmap compression");

    // Widened before the negation, because the positive counterpart of -2147483648 does not fit in
    // 32 bits.
    const std::int64_t height = storedHeight < 0 ? -static_cast<std::int64_t>(storedHeight)
                                                 : static_cast<std::int64_t>(storedHeight);
    if (width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        Fail("absurd dimensions " + std::to_string(width) + "x" + std::to_string(storedHeight));
    }
    if (planes != 1) {
        Fail(std::to_string(planes) + " planes");
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        Fail("unsupported depth of " + std::to_string(bitsPerPixel) + " bits per pixel");
    }
    if (compression != 0) {
        Fail("unsupported compression " + std::to_string(compression));
    }
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    // Stored rows are padded to a multiple of 4 bytes: a 24-bit row of 5 pixels has 15 bytes, and
    // (15 + 3) / 4 * 4 gives 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
    // With sides of at most 16384 and 4 bytes per pixel the product stays within 2^30, so it
    // cannot wrap before it is compared.
    RequireBytes(file, pixelOffset, stride * static_cast<std::size_t>(height), "bitmap pixels");

    const bool topDown = storedHeight < 0;
    const std::uint8_t* const pixels = file.data() + pixelOffset;
    // Stays false for 24-bit files. The loop condition tests it too, because the break leaves only
    // the inner loop.
    bool anyAlpha = false;
    if (bitsPerPixel == 32) {
        for (std::size_t row = 0; row < static_cast<std::size_t>(height) && !anyAlpha; ++row) {
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
                if (pixels[row * stride + x * 4 + 3] != 0) {
                    anyAlpha = true;
                    break;
                }
            }
        }
    }
    const std::uint8_t* const key = pixels;

    TRgbaImage image;
    image.width = width;
    image.height = static_cast<int>(height);
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        // In a bottom-up file of height 3, output row 0 comes from stored row 2. Starting each row
        // from its stride also skips the padding.
        const std::size_t storedRow = topDown ? y : static_cast<std::size_t>(height) - 1 - y;
        const std::uint8_t* source = pixels + storedRow * stride;
        std::uint8_t* target = image.rgba.data() + y * static_cast<std::size_t>(width) * 4;
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            if (anyAlpha) {
                target[3] = source[3];
            } else {
                // Both sides are in stored B,G,R order, so the key needs no swapping.
                const bool isKey =
                    source[0] == key[0] && source[1] == key[1] && source[2] == key[2];
                target[3] = isKey ? 0 : 255;
            }
            source += bytesPerPixel;
            target += 4;
        }
    }
    return image;
}

} // namespace components
