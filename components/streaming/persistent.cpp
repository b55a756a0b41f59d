#include "components/streaming/persistent.h"

namespace components {

bool TPropertyTable::Set(TPersistent& target, const TDescriptionProperty& property,
                         TDescriptionReader& reader) const
{
    for (const TPropertyTable* table = this; table; table = table->base_)
        if (table->SetOwn(target, property, reader))
            return true;
    return false;
}

std::vector<std::string_view> TPropertyTable::Names() const
{
    std::vector<std::string_view> names;
    for (const TPropertyTable* table = this; table; table = table->base_)
        table->AppendOwnNames(names);
    return names;
}

const TPropertyTable& TPersistent::Properties() const
{
    // The end of every chain: an object with no properties of its own takes none.
    static const TPropertyTableOf<TPersistent> none(nullptr, {});
    return none;
}

} // namespace components
