// The icon images a window hands to the window manager.
#pragma once

#include <gdk/gdk.h>

#include <span>

namespace components {

// Sets the native window's icon list (_NET_WM_ICON) to `values`: of each image its width, its
// height and its pixels as 0xAARRGGBB, one CARDINAL apiece (which Xlib's 32-bit format holds in a
// long), images in their order. The pixels go straight from the icon's stored images into the
// property: no intermediate pixel buffers, and no legacy icon pixmap, which window managers reading
// the list never use.
void SetWindowIconList(GdkWindow* window, std::span<const unsigned long> values);

} // namespace components
