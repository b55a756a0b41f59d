// The component classes a description may name.
#pragma once

#include <string_view>

class TComponent;

// Makes a component of the named class owned by `owner`; nullptr for a class nobody registered.
TComponent* CreateComponentOfClass(std::string_view className, TComponent* owner);
