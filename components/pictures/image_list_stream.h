// The image-list stream: several pictures of one size in a single blob.
#pragma once

#include "components/pictures/bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace components {

// Layout: "Li", u32 LE count, u32 LE width, u32 LE height, then count pictures of width x height
// pixels, rows top to bottom, B,G,R,A with straight alpha. Returns the pictures in stored order;
// throws EInvalidGraphic for a wrong signature, absurd dimensions or missing pixel data.
std::vector<TRgbaImage> DecodeImageListStream(std::span<const std::uint8_t> stream);

} // namespace components
