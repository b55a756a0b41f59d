// What the controls keep for the whole process between calls, in one place: the toolkit objects
// made once and reused, and what they follow of the mouse and the keyboard. The program's exit
// path gives it all back with one call, once the forms are gone.
#pragma once

#include "components/controls/cursors.h"
#include "components/core/object_ref.h"

#include <gtk/gtk.h>

namespace components {

class TControl;

struct TControlsState
{
    // The no-drop pointer shape (cursors.cpp).
    TThemeCursor noDropCursor;
    // The hidden window whose tool button lends its style to the speed buttons, and that button
    // inside it (theme_widgets.cpp).
    TObjectRef<GtkWidget, TRelease::DisposeFirst> toolButtonWindow;
    GtkWidget* toolButton = nullptr;
    // The control that holds the mouse, if any (mouse_capture.cpp); not owned.
    TControl* captureControl = nullptr;
    // Whether the left logo key went down, and not up since, in a key event this program received;
    // whether what the first key needs has been asked for (keyboard.cpp).
    bool leftLogoPressed = false;
    bool keyboardPreparationScheduled = false;
};

// Made at the first use.
TControlsState& ControlsState();
// Releases everything the state holds. For the exit path, after the last control is destroyed
// and before drawing resources still held are listed; a later use starts a new state.
void FreeControlsState();

} // namespace components
