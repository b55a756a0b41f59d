// Button glyphs: the picture payload of a glyph property, its cells, and the picture for a state.
#pragma once

#include "components/pictures/bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace components {

// The states a button shows; cell k of a glyph serves the state at position k.
enum class TButtonState
{
    Normal,
    Disabled,
    Pressed,
    Latched,
    Hot,
};

// A glyph or menu-bitmap payload: u32 LE length L, then L bytes of an image file. Only BMP files
// (recognised by "BM") are understood. Throws EInvalidGraphic when L exceeds the data or the
// image is not understood.
TRgbaImage DecodeImagePayload(std::span<const std::uint8_t> payload);

// Cuts a glyph into cells from the left: cell width = width / numGlyphs, cell count =
// width / cell width (at least one). Columns right of the last whole cell belong to no cell.
std::vector<TRgbaImage> SplitGlyphCells(const TRgbaImage& glyph, int numGlyphs);

// The picture for a state. A state with its own cell gets that cell as stored. Otherwise cell 0
// is shown with the state's effect: Hot brightened, Pressed darkened, Disabled greyed, Normal and
// Latched unchanged. Alpha is never touched. No cells give an empty picture.
TRgbaImage GlyphForState(const std::vector<TRgbaImage>& cells, TButtonState state);

// The per-channel effects: round(0.734375 c + 68) and round(0.8125 c), halves to even.
std::uint8_t Brightened(std::uint8_t c);
std::uint8_t Darkened(std::uint8_t c);

} // namespace components
