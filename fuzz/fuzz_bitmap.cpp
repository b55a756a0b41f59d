// BMP files, alone and as the length-prefixed payload of a glyph or menu picture, and the glyph
// cells cut from what decodes. EInvalidGraphic is the expected answer to a bad picture.
#include "components/core/exception.h"
#include "components/pictures/glyph.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace components;

namespace {

void CutIntoCells(const TRgbaImage& picture)
{
    for (int numGlyphs : {0, 1, 2, 4, 7}) {
        const std::vector<TRgbaImage> cells = SplitGlyphCells(picture, numGlyphs);
        for (TButtonState state : {TButtonState::Normal, TButtonState::Disabled,
                                   TButtonState::Pressed, TButtonState::Latched, TButtonState::Hot})
            GlyphForState(cells, state);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        CutIntoCells(DecodeBmp(bytes));
    } catch (const EInvalidGraphic&) {
    }
    try {
        CutIntoCells(DecodeImagePayload(bytes));
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
