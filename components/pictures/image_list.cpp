/*
 * Lets a form description fill an image list, by a property table whose setters store the cell
 * size and then the decoded pictures, each compared with that size.
 */
#include "components/pictures/image_list.h"

#include "components/pictures/image_list_stream.h"
#include "components/streaming/description_reader.h"

namespace components {

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

const TPropertyTable& TImageList::Properties() const
{
    // Built on the first call and shared by all lists, so the setters get their list as an
    // argument. The qualified base call avoids virtual dispatch, which would re-enter this
    // initialisation.
    static const TPropertyTableOf<TImageList> table(
        &TComponent::Properties(),
        {
            {"Width",
             [](TImageList& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.width_ = reader.Integer(value, 1, 256);
             }},
            {"Height",
             [](TImageList& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 list.height_ = reader.Integer(value, 1, 256);
             }},
            {"Bitmap",
             [](TImageList& list, const TDescriptionValue& value, TDescriptionReader& reader) {
                 std::vector<TRgbaImage> images =
                     reader.Decoded<EInvalidGraphic>(value, DecodeImageListStream);
                 // Compares with the size as set so far, 16x16 by default, so Width and Height
                 // must be applied before Bitmap: 32x32 pictures fail while the list still holds
                 // 16x16.
                 for (const TRgbaImage& image : images)
                     if (image.width != list.width_ || image.height != list.height_)
                         reader.Fail(value.place, "the images are " + std::to_string(image.width) +
                                                      "x" + std::to_string(image.height) +
                                                      ", the list holds " +
                                                      std::to_string(list.width_) + "x" +
                                                      std::to_string(list.height_));
                 list.images_ = std::move(images);
             }},
        });
    return table;
}

} // namespace components
