// The component classes of the layer that a form description may name: the controls, menus and
// the image list they draw from.
#pragma once

namespace components {

// Registers them with the class registry. Forms call it before reading their description; a
// program that reads descriptions by other means calls it first. Calls after the first do nothing.
void RegisterControlClasses();

} // namespace components
