/*
 * Unpacks a blob of equally sized pictures into separate R,G,B,A images. The header is judged
 * first and the data length is measured against it, so both the allocation and the unchecked
 * copying that follow are bounded by bytes really present.
 */
#include "components/pictures/image_list_stream.h"

#include "components/core/exception.h"

#include <string>

namespace components {

namespace {

constexpr std::size_t kHeaderSize = 14;
// Image lists hold small pictures; anything beyond these is a corrupt header.
constexpr std::uint32_t kMaxSide = 1024;
constexpr std::uint32_t kMaxCount = 65536;

} // namespace

std::vector<TRgbaImage> DecodeImageListStream(std::span<const std::uint8_t> stream)
{
    if (stream.size() < 2 || stream[0] != 'L' || stream[1] != 'i') {
        throw EInvalidGraphic("Invalid image list: the signature Li is missing");
    }
    const std::uint32_t count = ReadLe32(stream, 2, "image list header");
    const std::uint32_t width = ReadLe32(stream, 6, "image list header");
    const std::uint32_t height = ReadLe32(stream, 10, "image list header");
    if (count > kMaxCount || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        throw EInvalidGraphic("Invalid image list: absurd header of " + std::to_string(count) +
                              " pictures of " + std::to_string(width) + "x" +
                              std::to_string(height));
    }
    // Neither side is zero here, so the division below has a nonzero divisor.
    const std::size_t pictureBytes = std::size_t{width} * height * 4;
    // Dividing the available bytes avoids multiplying by the count, which could overflow a 32-bit
    // size. Three 16x16 pictures need 3072 bytes: with 3000, 3000 / 1024 = 2 is too few. The
    // header reads guarantee the 14 bytes subtracted.
    if ((stream.size() - kHeaderSize) / pictureBytes < count) {
        throw EInvalidGraphic("Invalid image list: " + std::to_string(count) +
                              " pictures announced but the data holds fewer");
    }
    // A count of 0 passes the checks and gives an empty list.
    std::vector<TRgbaImage> images(count);
    const std::uint8_t* source = stream.data() + kHeaderSize;
    for (TRgbaImage& image : images) {
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.rgba.resize(pictureBytes);
        for (std::size_t i = 0; i < pictureBytes; i += 4) {
            // Red and blue change places; rows already run top to bottom and have no padding, so
            // one running pointer is enough.
            image.rgba[i] = source[i + 2];
            image.rgba[i + 1] = source[i + 1];
            image.rgba[i + 2] = source[i];
            image.rgba[i + 3] = source[i + 3];
        }
        source += pictureBytes;
    }
    return images;
}

} // namespace components
