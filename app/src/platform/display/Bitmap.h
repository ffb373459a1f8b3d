#pragma once

#include "platform/Image.h"
#include "platform/display/Element.h"

namespace platform {

// A decoded picture drawn at its pixel size, scaled by the element's scale.
class Bitmap : public Element {
public:
    Bitmap() = default;
    explicit Bitmap(Image image) : image_(std::move(image)) {}

    const Image& image() const { return image_; }
    void setImage(Image image);
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool on);

    Rect localBounds() const override;

private:
    Image image_;
    bool smoothing_ = true;
};

}  // namespace platform
