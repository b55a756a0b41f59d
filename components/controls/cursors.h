// Pointer shapes the program asks for by meaning: taken from the desktop's cursor theme, at its
// size, like every other pointer of the session.
#pragma once

#include <gdk/gdk.h>

namespace components {

// The "drop not accepted here" shape of the cursor theme in use, at the theme's size; where the
// theme has none, the program's own picture scaled to that size. Made on first use, and again
// once the desktop names another theme or size; kept until the program ends.
GdkCursor* NoDropCursor(GdkDisplay* display);
// Releases the shapes made so far.
void FreeCursors();

} // namespace components
