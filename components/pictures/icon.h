// Icons: several sizes of one picture, read from an icon group resource.
#pragma once

#include "components/pictures/icon_group.h"
#include "components/streaming/resources.h"

#include <optional>
#include <string_view>
#include <vector>

namespace components {

class TIcon
{
public:
    // The icon group of that name, its images checked against the group; nothing when the group
    // is absent. An image's pixels are decoded each time they are asked for and kept by the
    // caller only as long as it needs them: a window hands two sizes to the window manager once,
    // and the largest image alone is most of the decoding.
    static std::optional<TIcon> FromResource(std::string_view groupName);

    // The image whose width differs least from the wanted width.
    TRgbaImage BestFit(int width) const;
    // The image whose width differs least from the wanted width, as a window's icon list carries
    // it (see AppendIconImageArgb), appended to `values`.
    void AppendBestFitArgb(int width, std::vector<unsigned long>& values) const;
    // All images, in the group's order.
    std::vector<TRgbaImage> Images() const;

private:
    std::vector<TIconEntry> entries_;
    std::vector<TResource> resources_;
};

} // namespace components
