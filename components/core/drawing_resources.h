// Drawing resources (pixel buffers, pixmaps, cursors) held by the components. Those still held
// when the program ends are listed as diagnostic lines.
#pragma once

#include <string_view>

namespace components {

// Registers an object of the toolkit; it leaves the list when it is finalised.
void TrackDrawingResource(void* gobject, std::string_view kind);
// For resources that are not objects of the toolkit (cursors): registered and released by hand.
void HoldDrawingResource(const void* resource, std::string_view kind);
void ReleaseDrawingResource(const void* resource);
void ReportDrawingResourcesStillHeld();

} // namespace components
