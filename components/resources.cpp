/*
 * Looks up embedded resources by path in GIO's resource registry.
 */
#include "components/resources.h"

#include <gio/gio.h>

#include <string>

std::optional<TResource> FindResource(std::string_view type, std::string_view name)
{
    const std::string path = "/corvanel/" + std::string(type) + "/" + std::string(name);
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes)
        return std::nullopt;
    // Hands over the reference the lookup returned; TResource's destructor releases it.
    return TResource(bytes);
}
