// What assistive technologies see of a client area: the accessible that the toolkit's
// accessibility module makes for containers, plus one object per speed button painted on the
// area, which has no widget of its own. Each button object is a push button with the button's
// caption as its name, its rectangle as its extents and one action, "click", that runs the
// button's click from the event loop.
//
// Nothing of this exists while no accessibility module is loaded: the client area's accessible
// is then whatever its parent class gives.
#pragma once

#include <gtk/gtk.h>

namespace components {

// Makes `widgetClass` (the client area's class) hand out the accessible described above.
void InstallClientAreaAccessible(GtkWidgetClass* widgetClass);

} // namespace components
