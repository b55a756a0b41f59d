/*
 * Copies a decoded picture into a new GdkPixbuf, which uses the same R,G,B,A order with straight
 * alpha, and registers it as a drawing resource.
 */
#include "components/pictures/pixbuf.h"

#include "components/core/drawing_resources.h"

#include <cstring>

namespace components {

TObjectRef<GdkPixbuf> PixbufFromImage(const TRgbaImage& image)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, std::max(1, image.width),
                                       std::max(1, image.height));
    // GdkPixbuf may pad its rows, so they are copied one by one.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int row = 0; row < image.height; ++row)
        std::memcpy(pixels + row * stride, image.rgba.data() + row * image.width * 4,
                    static_cast<std::size_t>(image.width) * 4);
    TrackDrawingResource(pixbuf, "pixel buffer");
    return TObjectRef<GdkPixbuf>::TakeOver(pixbuf);
}

} // namespace components
