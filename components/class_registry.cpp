/*
 * Looks a class name up in a fixed table and calls the paired factory to construct the component.
 */
#include "components/class_registry.h"

#include "components/image_list.h"
#include "components/list_view.h"
#include "components/menu.h"
#include "components/speed_button.h"

#include <utility>

namespace {

// Gives differing constructors one signature, so their addresses fit a single table.
template <typename Component> TComponent* Make(TComponent* owner)
{
    return new Component(owner);
}

using Factory = TComponent* (*)(TComponent*);

const std::pair<std::string_view, Factory> kClasses[] = {
    {"TImageList", &Make<TImageList>},     {"TListView", &Make<TListView>},
    {"TMenuItem", &Make<TMenuItem>},       {"TPopupMenu", &Make<TPopupMenu>},
    {"TSpeedButton", &Make<TSpeedButton>},
};

} // namespace

TComponent* CreateComponentOfClass(std::string_view className, TComponent* owner)
{
    // Matching is exact and case-sensitive: "tlistview" matches no entry and yields nullptr.
    for (const auto& [name, factory] : kClasses)
        if (name == className)
            return factory(owner);
    return nullptr;
}
