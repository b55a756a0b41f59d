// Icons: a group directory naming images of several sizes, and the images themselves.
#pragma once

#include "components/pictures/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace components {

// One image of an icon group. A stored width or height of 0 means 256.
struct TIconEntry
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::uint32_t bytes = 0;
    std::uint16_t id = 0;
};

// The group: u16 reserved 0, u16 type 1, u16 count, then count entries of 14 bytes (width u8,
// height u8, colour count u8, reserved u8, planes u16, bits per pixel u16, bytes u32, id u16).
// Throws EInvalidGraphic for a malformed or empty group.
std::vector<TIconEntry> ParseIconGroup(std::span<const std::uint8_t> group);

// One icon image: a 40-byte info header whose height is twice the width, the 32-bit B,G,R,A
// pixels bottom row first, then the AND mask (1 bit per pixel, leftmost pixel in the high bit,
// rows bottom first, each padded to 4 bytes). A pixel whose mask bit is 1 is transparent; the
// others keep their stored alpha.
TRgbaImage DecodeIconImage(std::span<const std::uint8_t> image);

// The same image as a window's icon list carries it: its width, its height, then one
// 0xAARRGGBB value per pixel, top row first, appended to `values`. The stored B,G,R,A bytes are
// that value already; only pixels whose mask bit is set lose their alpha. Same checks and
// failures as DecodeIconImage.
void AppendIconImageArgb(std::span<const std::uint8_t> image, std::vector<unsigned long>& values);

// The index of the entry whose width differs least from the wanted width (the first of equals).
// Throws EInvalidGraphic when there are no entries.
std::size_t BestFitIcon(const std::vector<TIconEntry>& entries, int wantedWidth);

} // namespace components
