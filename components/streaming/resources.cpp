/*
 * Keeps spans over the registered bundles and searches them in registration order, so the first of
 * two equal paths wins. Entries are not copied and must outlive the searches.
 */
#include "components/streaming/resources.h"

#include <vector>

namespace components {

namespace {

// Made on first use: bundles register themselves during static initialisation, in any order.
std::vector<std::span<const TResourceEntry>>& Bundles()
{
    static std::vector<std::span<const TResourceEntry>> bundles;
    return bundles;
}

} // namespace

bool RegisterResourceBundle(std::span<const TResourceEntry> entries)
{
    Bundles().push_back(entries);
    return true;
}

std::optional<TResource> FindResource(std::string_view type, std::string_view name)
{
    for (const std::span<const TResourceEntry> bundle : Bundles())
        for (const TResourceEntry& entry : bundle) {
            const std::string_view path = entry.path;
            // The length test comes first and keeps the index in range: RCDATA/TFRMMAIN needs 6 +
            // 1 + 8 = 15.
            if (path.size() == type.size() + 1 + name.size() && path.starts_with(type) &&
                path[type.size()] == '/' && path.ends_with(name))
                return TResource({entry.begin, entry.end});
        }
    return std::nullopt;
}

} // namespace components
