/*
 * Fills a list of equally sized pictures from a component description, one property at a time. The
 * pictures are compared with the size known at that moment, so Width and Height have to come
 * before Bitmap; until they are set, both are 16. Properties not handled here go to the base
 * class, whose answer is returned.
 */
#include "components/pictures/image_list.h"

#include "components/pictures/image_list_stream.h"
#include "components/streaming/description_reader.h"

namespace components {

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

bool TImageList::SetProperty(const TDescriptionProperty& property, TDescriptionReader& reader)
{
    if (property.path == "Width") {
        width_ = reader.Integer(property.value, 1, 256);
    } else if (property.path == "Height") {
        height_ = reader.Integer(property.value, 1, 256);
    } else if (property.path == "Bitmap") {
        // Held in a local first, so an exception while decoding or comparing leaves images_ as it
        // was.
        std::vector<TRgbaImage> images =
            reader.Decoded<EInvalidGraphic>(property.value, DecodeImageListStream);
        for (const TRgbaImage& image : images)
            if (image.width != width_ || image.height != height_)
                reader.Fail(property.value.place, "the images are " + std::to_string(image.width) +
                                                      "x" + std::to_string(image.height) +
                                                      ", the list holds " + std::to_string(width_) +
                                                      "x" + std::to_string(height_));
        images_ = std::move(images);
    } else {
        return TComponent::SetProperty(property, reader);
    }
    return true;
}

} // namespace components
