// Icons: the same bytes as a group directory (and the choice among its entries), as one icon
// image (decoded, and written as a window icon's values) and as a cursor (a hotspot, then an
// icon image). EInvalidGraphic is the expected answer to bad data.
#include "components/core/exception.h"
#include "components/pictures/cursor_image.h"
#include "components/pictures/icon_group.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace components;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const std::vector<TIconEntry> entries = ParseIconGroup(bytes);
        for (int wanted : {16, 32, 256})
            BestFitIcon(entries, wanted);
    } catch (const EInvalidGraphic&) {
    }
    try {
        DecodeIconImage(bytes);
    } catch (const EInvalidGraphic&) {
    }
    try {
        std::vector<unsigned long> values;
        AppendIconImageArgb(bytes, values);
    } catch (const EInvalidGraphic&) {
    }
    try {
        DecodeCursorImage(bytes);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
