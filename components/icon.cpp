#include "components/icon.h"

#include "components/exception.h"
#include "components/resources.h"

#include <string>

std::optional<TIcon> TIcon::FromResource(std::string_view groupName)
{
    const std::optional<TResource> group = FindResource("GROUP_ICON", groupName);
    if (!group)
        return std::nullopt;
    TIcon icon;
    icon.entries_ = ParseIconGroup(group->Bytes());
    for (const TIconEntry& entry : icon.entries_) {
        const std::optional<TResource> image = FindResource("ICON", std::to_string(entry.id));
        if (!image)
            throw EResNotFound("Icon image " + std::to_string(entry.id) + " of " +
                               std::string(groupName) + " not found");
        icon.images_.push_back(DecodeIconImage(image->Bytes()));
    }
    return icon;
}

const TRgbaImage& TIcon::BestFit(int width) const
{
    return images_[BestFitIcon(entries_, width)];
}
