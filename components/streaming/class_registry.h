// The component classes a description may name. The libraries that define components register
// their own classes, so the reader knows none of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace components {

class TComponent;

// Makes a component of one class, owned by the component it is given.
using TComponentFactory = TComponent* (*)(TComponent*);

// Makes `className` known to descriptions; a second registration of a name replaces the first.
void RegisterComponentClass(std::string_view className, TComponentFactory factory);

template <typename Component> void RegisterComponentClass(std::string_view className)
{
    RegisterComponentClass(className,
                           [](TComponent* owner) -> TComponent* { return new Component(owner); });
}

// Makes a component of the named class owned by `owner`; nullptr for a class nobody registered.
TComponent* CreateComponentOfClass(std::string_view className, TComponent* owner);

// Every class name registered, in the order of first registration.
std::vector<std::string> RegisteredClassNames();

} // namespace components
