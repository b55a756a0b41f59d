/*
 * Keeps a map from each resource's address to its kind, so that whatever remains at exit can be
 * reported.
 */
#include "components/core/drawing_resources.h"

#include "components/core/diagnostic_log.h"

#include <glib-object.h>

#include <cstdio>
#include <map>
#include <string>

namespace components {

namespace {

std::map<const void*, std::string>& Held()
{
    static std::map<const void*, std::string> held;
    return held;
}

// The address serves only as a key; the dying object is not touched.
void Finalized(gpointer, GObject* object)
{
    Held().erase(object);
}

} // namespace

void TrackDrawingResource(void* gobject, std::string_view kind)
{
    Held()[gobject] = std::string(kind);
    // A weak reference does not keep the object alive, so tracking never causes a leak itself.
    g_object_weak_ref(G_OBJECT(gobject), Finalized, nullptr);
}

void HoldDrawingResource(const void* resource, std::string_view kind)
{
    Held()[resource] = std::string(kind);
}

void ReleaseDrawingResource(const void* resource)
{
    Held().erase(resource);
}

void ReportDrawingResourcesStillHeld()
{
    for (const auto& [resource, kind] : Held()) {
        // snprintf cuts off a longer line.
        char line[96];
        std::snprintf(line, sizeof line, "Drawing resource still held at exit: %s %p", kind.c_str(),
                      resource);
        DiagnosticLine(line);
    }
}

} // namespace components
