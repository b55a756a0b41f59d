// Decoded pictures as the toolkit's pixel buffers.
#pragma once

#include "components/pictures/bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

// A new pixel buffer (one reference, owned by the caller) holding a copy of the picture.
GdkPixbuf* PixbufFromImage(const TRgbaImage& image);
