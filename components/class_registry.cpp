#include "components/class_registry.h"

#include <functional>
#include <utility>

namespace {

template <typename Component>
TComponent* Make(TComponent* owner)
{
    return new Component(owner);
}

using Factory = TComponent* (*)(TComponent*);

const std::pair<std::string_view, Factory> kClasses[] = {
    {"", nullptr},
};

} // namespace

TComponent* CreateComponentOfClass(std::string_view className, TComponent* owner)
{
    for (const auto& [name, factory] : kClasses)
        if (factory && name == className)
            return factory(owner);
    return nullptr;
}
