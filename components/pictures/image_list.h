// A list of pictures of one size, which other components draw by index.
#pragma once

#include "components/pictures/bitmap.h"
#include "components/streaming/component.h"

#include <vector>

namespace components {

class TImageList : public TComponent
{
public:
    explicit TImageList(TComponent* owner);

    const char* ClassName() const override { return "TImageList"; }
    const TPropertyTable& Properties() const override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<TRgbaImage>& Images() const { return images_; }

private:
    int width_ = 16;
    int height_ = 16;
    std::vector<TRgbaImage> images_;
};

} // namespace components
