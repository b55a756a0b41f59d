/*
 * Replaces one X property of a window with the caller's array.
 */
#include "components/controls/window_icon.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace components {

void SetWindowIconList(GdkWindow* window, std::span<const unsigned long> values)
{
    GdkDisplay* display = gdk_drawable_get_display(window);
    // The last argument counts elements, not bytes: an image of 2 by 2 pixels makes 2 + 4 = 6.
    XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_ICON"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

} // namespace components
