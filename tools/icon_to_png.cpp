// Writes one image of the program icon, as the program embeds it, to a PNG file with its alpha.
// The build makes the icons of the desktop's icon theme with it, so that the installed icons and
// the window's icon come from the same pictures.
//
// Usage: icon_to_png <size> <output.png>
#include "components/pictures/icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace components;

namespace {

int ParseSize(std::string_view text)
{
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size() || size <= 0)
        throw std::runtime_error("not a size: " + std::string(text));
    return size;
}

TRgbaImage ImageOfSize(const TIcon& icon, int size)
{
    const std::vector<TRgbaImage> images = icon.Images();
    const auto found = std::find_if(images.begin(), images.end(), [size](const TRgbaImage& image) {
        return image.width == size && image.height == size;
    });
    if (found == images.end())
        throw std::runtime_error("the program icon has no " + std::to_string(size) + "x" +
                                 std::to_string(size) + " image");
    return *found;
}

// gdk-pixbuf keeps straight alpha as the decoded image does, so every pixel is written as it is.
void WritePng(const TRgbaImage& image, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                 image.height, image.width * 4, nullptr, nullptr);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        const std::string reason = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot write " + path.string() + ": " + reason);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <size> <output.png>\n", argv[0]);
        return 2;
    }
    try {
        const std::optional<TIcon> icon = TIcon::FromResource("MAINICON");
        if (!icon)
            throw std::runtime_error("the program icon is not embedded");
        WritePng(ImageOfSize(*icon, ParseSize(argv[1])), argv[2]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "icon_to_png: %s\n", failure.what());
        return 1;
    }
    return 0;
}
