/*
 * Loads an icon group from the resources and decodes its pictures on demand. FromResource checks
 * that each image exists and has the stated size; Image decodes one at its first use and keeps the
 * result, and BestFit and Images both go through it.
 */
#include "components/icon.h"

#include "components/exception.h"

#include <string>

std::optional<TIcon> TIcon::FromResource(std::string_view groupName)
{
    const std::optional<TResource> group = FindResource("GROUP_ICON", groupName);
    // A missing group is an ordinary empty result, while a group naming a missing image throws.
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
                                  std::to_string(image->Bytes().size()) + " bytes, its group says " +
                                  std::to_string(entry.bytes));
        // Pushed in entry order, so one index serves entries_, resources_ and images_.
        icon.resources_.push_back(*image);
    }
    // Empty images of width 0, which Image takes as not decoded yet.
    icon.images_.resize(icon.entries_.size());
    return icon;
}

const TRgbaImage& TIcon::Image(std::size_t index) const
{
    TRgbaImage& image = images_[index];
    if (image.width == 0)
        image = DecodeIconImage(resources_[index].Bytes());
    return image;
}

const TRgbaImage& TIcon::BestFit(int width) const
{
    return Image(BestFitIcon(entries_, width));
}

const std::vector<TRgbaImage>& TIcon::Images() const
{
    // Called for its effect of filling images_; those already decoded are kept.
    for (std::size_t i = 0; i < images_.size(); ++i)
        Image(i);
    return images_;
}
