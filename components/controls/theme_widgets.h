// Hidden widgets whose styles controls borrow to paint themselves like the toolkit's own:
// theme engines choose their drawing by widget type, so a button drawn on a form's surface must
// be painted with the style of a real tool button.
#pragma once

#include <gtk/gtk.h>

namespace components {

// The button inside a tool button, itself inside a toolbar: shown, in a window that never is, and
// never realised. Made on first use and kept in the controls' state (controls_state.h).
GtkWidget* ToolButtonStyleWidget();

} // namespace components
