/*
 * Keeps one process-wide table of class names and factories, filled by registration and searched
 * front to back, by exact name, when a component is created.
 */
#include "components/streaming/class_registry.h"

#include <string>
#include <utility>
#include <vector>

namespace components {

namespace {

// Made on first use: registration may run before or after any other start-up code.
std::vector<std::pair<std::string, TComponentFactory>>& Classes()
{
    static std::vector<std::pair<std::string, TComponentFactory>> classes;
    return classes;
}

} // namespace

void RegisterComponentClass(std::string_view className, TComponentFactory factory)
{
    for (auto& [name, registered] : Classes())
        if (name == className) {
            // Overwriting in place keeps names unique and positions stable: registering A, B, then
            // A again still lists A, B.
            registered = factory;
            return;
        }
    // The entry holds its own string, so the caller's view need not outlive this call.
    Classes().emplace_back(className, factory);
}

TComponent* CreateComponentOfClass(std::string_view className, TComponent* owner)
{
    for (const auto& [name, factory] : Classes())
        if (name == className)
            return factory(owner);
    return nullptr;
}

std::vector<std::string> RegisteredClassNames()
{
    std::vector<std::string> names;
    for (const auto& entry : Classes())
        names.push_back(entry.first);
    return names;
}

} // namespace components
