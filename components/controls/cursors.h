// Pointer shapes that ship with the program, so that they look the same under any theme.
#pragma once

#include <gdk/gdk.h>

// The "drop not accepted here" shape. Made on first use and kept until the program ends.
GdkCursor* NoDropCursor(GdkDisplay* display);
// Releases the shapes made so far.
void FreeCursors();
