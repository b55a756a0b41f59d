// Plain values read back from the X server: positions, sizes, colours and images.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace xdriver {

struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size
{
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    Point Origin() const { return {x, y}; }
    Size Extent() const { return {width, height}; }
    Point Center() const { return {x + width / 2, y + height / 2}; }
    // The same rectangle with its origin moved by offset: from window to root coordinates.
    Rect Translated(Point offset) const { return {x + offset.x, y + offset.y, width, height}; }
    bool Contains(Point point) const
    {
        return point.x >= x && point.y >= y && point.x < x + width && point.y < y + height;
    }
    bool operator==(const Rect&) const = default;
};

struct Rgb
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // From 0xRRGGBB.
    static constexpr Rgb FromHex(std::uint32_t value)
    {
        return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value)};
    }
    // "#rrggbb".
    std::string Hex() const;
    bool operator==(const Rgb&) const = default;
};

// Pixels of a rectangle, row by row.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    std::size_t Count(Rgb colour) const;
    std::size_t DistinctColours() const;
    // The colour that covers the most pixels.
    Rgb DominantColour() const;
    // The pixels of a rectangle inside this image.
    Image Crop(const Rect& area) const;
};

// An image with alpha, as _NET_WM_ICON and the cursor carry them: 0xAARRGGBB per pixel.
struct ArgbImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Whether an opaque pixel has the strong red of the program's no-entry sign, which the pointers
// of the cursor themes the tests use lack.
bool HasSignRed(const ArgbImage& image);

std::ostream& operator<<(std::ostream& out, const Point& point);
std::ostream& operator<<(std::ostream& out, const Size& size);
std::ostream& operator<<(std::ostream& out, const Rect& rect);
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

} // namespace xdriver
