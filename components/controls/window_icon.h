// The icon images a window hands to the window manager.
#pragma once

#include "components/pictures/bitmap.h"

#include <gdk/gdk.h>

#include <span>

// Sets the native window's icon list (_NET_WM_ICON) to the images, in their order. The pixels go
// straight from the decoded images into the property: no intermediate pixel buffers, and no legacy
// icon pixmap, which window managers reading the list never use.
void SetWindowIconList(GdkWindow* window, std::span<const TRgbaImage> images);
