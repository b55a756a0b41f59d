// The client area of a form: the toolkit's fixed container with a window of its own, which leaves
// the placement of its children to its host control. It asks for no size of its own, so the
// children's size requests never drive the window's size; the window's limits come from the
// form's constraints alone.
#pragma once

#include <gtk/gtk.h>

namespace components {

class TWinControl;

GtkWidget* ClientAreaNew(TWinControl* host);
// Cuts the link to the host, which is going away.
void ClientAreaDetach(GtkWidget* clientArea);
// The control whose client this is; nullptr once detached.
TWinControl* ClientAreaHost(GtkWidget* clientArea);

} // namespace components
