// Icons: several sizes of one picture, read from an icon group resource.
#pragma once

#include "components/icon_group.h"

#include <optional>
#include <string_view>
#include <vector>

class TIcon
{
public:
    // The icon group of that name with all its images; nothing when the group is absent.
    static std::optional<TIcon> FromResource(std::string_view groupName);

    // The image whose width differs least from the wanted width.
    const TRgbaImage& BestFit(int width) const;
    const std::vector<TRgbaImage>& Images() const { return images_; }

private:
    std::vector<TIconEntry> entries_;
    std::vector<TRgbaImage> images_;
};
