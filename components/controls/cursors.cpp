#include "components/controls/cursors.h"

#include "components/core/drawing_resources.h"
#include "components/core/exception.h"
#include "components/streaming/resources.h"

namespace {

// Where the pointer's tip lies in the no-drop picture.
constexpr int kNoDropHotX = 1;
constexpr int kNoDropHotY = 1;

GdkCursor* noDrop = nullptr;

GdkPixbuf* PictureResource(const char* type, const char* name)
{
    const std::optional<TResource> resource = FindResource(type, name);
    if (!resource)
        throw EResNotFound(std::string("Cursor resource ") + name + " not found");
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const auto bytes = resource->Bytes();
    const bool read = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* picture = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (picture)
        g_object_ref(picture);
    g_object_unref(loader);
    if (!picture)
        throw EInvalidGraphic(std::string("Cursor resource ") + name + " cannot be read");
    return picture;
}

} // namespace

GdkCursor* NoDropCursor(GdkDisplay* display)
{
    if (!noDrop) {
        GdkPixbuf* picture = PictureResource("CURSOR", "crNoDrop");
        noDrop = gdk_cursor_new_from_pixbuf(display, picture, kNoDropHotX, kNoDropHotY);
        g_object_unref(picture);
        HoldDrawingResource(noDrop, "cursor");
    }
    return noDrop;
}

void FreeCursors()
{
    if (noDrop) {
        ReleaseDrawingResource(noDrop);
        gdk_cursor_unref(noDrop);
        noDrop = nullptr;
    }
}
