/*
 * Answers questions about the colours of captured images and prints the plain value types for
 * failure messages. Both colour statistics build on one histogram, keyed by packed colour, that is
 * computed afresh for each call.
 */
#include "geometry.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace xdriver {

std::string Rgb::Hex() const
{
    // Seven characters and the terminating NUL fill this exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
    return text;
}

std::size_t Image::Count(Rgb colour) const
{
    return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

namespace {

// Packs a pixel as 0x00RRGGBB, so red 0x12, green 0x34 and blue 0x56 count under 0x123456;
// Rgb::FromHex undoes the packing.
std::unordered_map<std::uint32_t, std::size_t> CountColours(const std::vector<Rgb>& pixels)
{
    std::unordered_map<std::uint32_t, std::size_t> counts;
    for (const Rgb& pixel : pixels)
        ++counts[std::uint32_t{pixel.red} << 16 | std::uint32_t{pixel.green} << 8 | pixel.blue];
    return counts;
}

} // namespace

Image Image::Crop(const Rect& area) const
{
    Image part{area.width, area.height, {}};
    // Rows outermost keeps the row-by-row order that At() indexes by. Nothing is clipped: At()
    // does not check its coordinates, so the area must lie within the image.
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            part.pixels.push_back(At(x, y));
    return part;
}

bool HasSignRed(const ArgbImage& image)
{
    for (const std::uint32_t pixel : image.pixels) {
        const unsigned alpha = pixel >> 24;
        const unsigned red = pixel >> 16 & 0xff;
        const unsigned green = pixel >> 8 & 0xff;
        const unsigned blue = pixel & 0xff;
        // 0xffcc2020 passes; 0x80cc2020 fails on alpha alone.
        if (alpha == 0xff && red >= 0xc0 && green <= 0x60 && blue <= 0x60)
            return true;
    }
    return false;
}

std::size_t Image::DistinctColours() const
{
    return CountColours(pixels).size();
}

Rgb Image::DominantColour() const
{
    const auto counts = CountColours(pixels);
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // An empty image yields black. Between equally frequent colours the map's unspecified
    // iteration order decides.
    return most == counts.end() ? Rgb{} : Rgb::FromHex(most->first);
}

std::ostream& operator<<(std::ostream& out, const Point& point)
{
    return out << "(" << point.x << ", " << point.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << "x" << size.height;
}

std::ostream& operator<<(std::ostream& out, const Rect& rect)
{
    return out << rect.width << "x" << rect.height << " at " << rect.Origin();
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    return out << colour.Hex();
}

} // namespace xdriver
