#include "components/controls/window_icon.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <vector>

void SetWindowIconList(GdkWindow* window, std::span<const TRgbaImage> images)
{
    // Each image: its width, its height, then its pixels as 0xAARRGGBB, one CARDINAL apiece
    // (which Xlib's 32-bit format holds in a long).
    std::size_t values = 0;
    for (const TRgbaImage& image : images)
        values +=
            2 + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::vector<unsigned long> property;
    property.reserve(values);
    for (const TRgbaImage& image : images) {
        property.push_back(static_cast<unsigned long>(image.width));
        property.push_back(static_cast<unsigned long>(image.height));
        const std::uint8_t* pixel = image.rgba.data();
        const std::uint8_t* const end = pixel + image.rgba.size();
        for (; pixel != end; pixel += 4)
            property.push_back(static_cast<unsigned long>(pixel[3]) << 24 |
                               static_cast<unsigned long>(pixel[0]) << 16 |
                               static_cast<unsigned long>(pixel[1]) << 8 | pixel[2]);
    }
    GdkDisplay* display = gdk_drawable_get_display(window);
    XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_ICON"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(property.data()),
                    static_cast<int>(property.size()));
}
