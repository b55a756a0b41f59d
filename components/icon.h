// Icons: several sizes of one picture, read from an icon group resource.
#pragma once

#include "components/icon_group.h"
#include "components/resources.h"

#include <optional>
#include <string_view>
#include <vector>

class TIcon
{
public:
    // The icon group of that name with all its images, each checked; nothing when the group is
    // absent. The pixels of an image are decoded when it is first asked for: a window shows two
    // of the sizes, and the largest alone is most of the decoding.
    static std::optional<TIcon> FromResource(std::string_view groupName);

    // The image whose width differs least from the wanted width.
    const TRgbaImage& BestFit(int width) const;
    const std::vector<TRgbaImage>& Images() const;

private:
    const TRgbaImage& Image(std::size_t index) const;

    std::vector<TIconEntry> entries_;
    std::vector<TResource> resources_;
    // An image not decoded yet is empty.
    mutable std::vector<TRgbaImage> images_;
};
