/*
 * Loads an icon group and its images by name and decodes them on request. FromResource fills
 * entries_ and resources_ in step, so an index that BestFitIcon finds in the first is valid in the
 * second. The later calls rely on that pairing and hand the stored bytes to the decoders in
 * icon_group.h.
 */
#include "components/pictures/icon.h"

#include "components/core/exception.h"

#include <string>

namespace components {

std::optional<TIcon> TIcon::FromResource(std::string_view groupName)
{
    const std::optional<TResource> group = FindResource("GROUP_ICON", groupName);
    // An absent group is an ordinary answer, whereas an image that the group names but that cannot
    // be found is an error and throws.
    if (!group)
        return std::nullopt;
    TIcon icon;
    icon.entries_ = ParseIconGroup(group->Bytes());
    for (const TIconEntry& entry : icon.entries_) {
        const std::optional<TResource> image = FindResource("ICON", std::to_string(entry.id));
        if (!image)
            throw EResNotFound("Icon image " + std::to_string(entry.id) + " of " +
                               std::string(groupName) + " not found");
        // The group gives each image's size. Comparing it touches none of the image's pages, which
        // stay on disk until the image is first shown and read in full.
        if (image->Bytes().size() != entry.bytes)
            throw EInvalidGraphic("Icon image " + std::to_string(entry.id) + " of " +
                                  std::string(groupName) + " holds " +
                                  std::to_string(image->Bytes().size()) +
                                  " bytes, its group says " + std::to_string(entry.bytes));
        // One resource per entry, in the same order; skipping an entry here would shift the
        // pairing for those after it.
        icon.resources_.push_back(*image);
    }
    return icon;
}

TRgbaImage TIcon::BestFit(int width) const
{
    return DecodeIconImage(resources_[BestFitIcon(entries_, width)].Bytes());
}

void TIcon::AppendBestFitArgb(int width, std::vector<unsigned long>& values) const
{
    AppendIconImageArgb(resources_[BestFitIcon(entries_, width)].Bytes(), values);
}

std::vector<TRgbaImage> TIcon::Images() const
{
    // One malformed image makes the whole call throw, so no partial list is returned.
    std::vector<TRgbaImage> images;
    for (const TResource& resource : resources_)
        images.push_back(DecodeIconImage(resource.Bytes()));
    return images;
}

} // namespace components
