// Pointer pictures: a hotspot and an icon image, as a cursor resource holds them.
#pragma once

#include "components/pictures/bitmap.h"

#include <cstdint>
#include <span>

namespace components {

struct TCursorImage
{
    TRgbaImage image;
    // The pointer's tip, in pixels from the picture's top left corner.
    int hotX = 0;
    int hotY = 0;
};

// A cursor resource: u16 hotspot x, u16 hotspot y (little-endian), then one icon image
// (DecodeIconImage, icon_group.h). Throws EInvalidGraphic for a malformed image or a hotspot
// outside the picture.
TCursorImage DecodeCursorImage(std::span<const std::uint8_t> cursor);

} // namespace components
