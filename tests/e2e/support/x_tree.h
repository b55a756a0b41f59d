// The window tree as the server holds it, for code with a connection of its own.
#pragma once

typedef struct _XDisplay Display;

namespace xdriver {

// Whether window is ancestor or lies inside it, below the root window. A window that is gone,
// PointerRoot and None lie inside nothing.
bool IsWithin(Display* display, unsigned long window, unsigned long ancestor);

} // namespace xdriver
