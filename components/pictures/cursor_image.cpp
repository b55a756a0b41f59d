/*
 * Splits a cursor resource into its hotspot and its picture, leaving the picture to
 * DecodeIconImage, and checks that the first lies within the second.
 */
#include "components/pictures/cursor_image.h"

#include "components/core/exception.h"
#include "components/pictures/icon_group.h"

#include <string>

namespace components {

namespace {

constexpr std::size_t kHotspotSize = 4;

} // namespace

TCursorImage DecodeCursorImage(std::span<const std::uint8_t> cursor)
{
    const int hotX = ReadLe16(cursor, 0, "cursor hotspot");
    const int hotY = ReadLe16(cursor, 2, "cursor hotspot");
    // The hotspot reads have already thrown if fewer than 4 bytes exist, which subspan needs.
    TCursorImage decoded{DecodeIconImage(cursor.subspan(kHotspotSize)), hotX, hotY};
    // Both values come from unsigned 16-bit fields, so only the upper bound needs a test: a width
    // of 32 allows 0 to 31.
    if (hotX >= decoded.image.width || hotY >= decoded.image.height) {
        throw EInvalidGraphic("Invalid cursor: hotspot " + std::to_string(hotX) + "," +
                              std::to_string(hotY) + " outside its " +
                              std::to_string(decoded.image.width) + "x" +
                              std::to_string(decoded.image.height) + " picture");
    }
    return decoded;
}

} // namespace components
