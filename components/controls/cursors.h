// Pointer shapes the program asks for by meaning: taken from the desktop's cursor theme, at its
// size, like every other pointer of the session.
#pragma once

#include "components/core/owned.h"

#include <gdk/gdk.h>

#include <string>

namespace components {

// Gives a cursor back to the toolkit, and takes it off the list of drawing resources held.
void ReleaseHeldCursor(GdkCursor* cursor);

using THeldCursor = TOwned<GdkCursor, ReleaseHeldCursor>;

// The theme and size a cursor was made for. The desktop's settings name them; without those the
// cursor library takes its own (XCURSOR_THEME, XCURSOR_SIZE, then the screen's resolution).
struct TCursorTheme
{
    std::string name;
    int size = 0;

    bool operator==(const TCursorTheme&) const = default;
};

// A cursor with the theme and size it was made for.
struct TThemeCursor
{
    THeldCursor cursor;
    TCursorTheme theme;
};

// The "drop not accepted here" shape of the cursor theme in use, at the theme's size; where the
// theme has none, the program's own picture scaled to that size. Made on first use, and again
// once the desktop names another theme or size; kept in the controls' state (controls_state.h).
GdkCursor* NoDropCursor(GdkDisplay* display);

} // namespace components
