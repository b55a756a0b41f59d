// Keys as the form's handlers see them: virtual key codes and the set of held modifiers.
#pragma once

#include "components/events.h"

#include <gdk/gdk.h>

// The virtual key code of a toolkit key value; 0 for keys without one.
TWord VirtualKeyOf(guint keyval);

// Shift, Ctrl and Alt come from the event's state; the left logo key is read from the keyboard
// itself, since the event state does not tell it apart. Lock keys and mouse buttons never count.
TShiftState ShiftStateOf(const GdkEventKey& event);
