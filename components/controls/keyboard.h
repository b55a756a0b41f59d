// Keys as the form's handlers see them: virtual key codes and the set of held modifiers.
#pragma once

#include "components/controls/key_codes.h"

#include <gdk/gdk.h>

namespace components {

// The virtual key code of a toolkit key value; 0 for keys without one.
TWord VirtualKeyOf(guint keyval);

// Shift, Ctrl and Alt come from the event's state. The state only tells that some logo key is
// down, not which one, so the left logo key is followed through its own key events (see
// NoteKeyEvent) and, for a press this program did not see, read from the keyboard itself. Lock
// keys and mouse buttons never count.
TShiftState ShiftStateOf(const GdkEventKey& event);

// Follows the presses and releases of the left logo key. Every key event a control receives
// passes through here before it is handled.
void NoteKeyEvent(const GdkEventKey& event);
// The keys lost the focus: what they followed of the left logo key may no longer hold.
void NoteKeyFocusLeft();

// Once a window of the program has painted, gets from the server, once per process, what the
// toolkit needs for the first key or button press (the keyboard map, the window manager's list
// of supported hints and the atoms both name), so that a user's first key costs no waits for the
// server. Done when the toolkit has nothing more pending, after the paint, never on a timer.
void PrepareKeyboardAfterPainting(GdkWindow* window);

} // namespace components
