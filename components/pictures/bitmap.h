// Pictures decoded from BMP files, and the little-endian field readers the picture decoders share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace components {

// A decoded picture: rows top-down, four bytes per pixel R,G,B,A with straight (not premultiplied)
// alpha.
struct TRgbaImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Fields of picture files. Reading past the end throws EInvalidGraphic naming `what`, so a
// truncated file fails softly instead of being read out of bounds.
std::uint16_t ReadLe16(std::span<const std::uint8_t> data, std::size_t offset, const char* what);
std::uint32_t ReadLe32(std::span<const std::uint8_t> data, std::size_t offset, const char* what);

// A BMP file (24 or 32 bits per pixel, uncompressed, bottom-up or top-down) as a picture with
// transparency. 24-bit files and 32-bit files whose alpha bytes are all zero carry a key colour:
// the colour of the first stored pixel (bottom-left in a bottom-up file). Pixels exactly equal to
// it become transparent, all others opaque. A 32-bit file with any nonzero alpha byte keeps its
// alpha as stored. Throws EInvalidGraphic for anything else.
TRgbaImage DecodeBmp(std::span<const std::uint8_t> file);

} // namespace components
