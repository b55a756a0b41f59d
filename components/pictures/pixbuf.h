// Decoded pictures as the toolkit's pixel buffers.
#pragma once

#include "components/core/object_ref.h"
#include "components/pictures/bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace components {

// A new pixel buffer holding a copy of the picture.
TObjectRef<GdkPixbuf> PixbufFromImage(const TRgbaImage& image);

} // namespace components
