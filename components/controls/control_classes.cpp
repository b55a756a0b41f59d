/*
 * Enters the component classes in the registry under the names descriptions use, from the
 * initialiser of a local static, so that repeated or simultaneous first calls register them once.
 */
#include "components/controls/control_classes.h"

#include "components/controls/list_view.h"
#include "components/controls/menu.h"
#include "components/controls/speed_button.h"
#include "components/pictures/image_list.h"
#include "components/streaming/class_registry.h"

namespace components {

void RegisterControlClasses()
{
    // If a registration throws, the static stays uninitialised and the next call starts over from
    // the first class.
    static const bool registered = [] {
        RegisterComponentClass<TImageList>("TImageList");
        RegisterComponentClass<TListView>("TListView");
        RegisterComponentClass<TMenuItem>("TMenuItem");
        RegisterComponentClass<TPopupMenu>("TPopupMenu");
        RegisterComponentClass<TSpeedButton>("TSpeedButton");
        return true;
    }();
    (void)registered;
}

} // namespace components
