/*
 * Holds a picture and its smoothing flag, and invalidates only when a setter brings a change.
 */
#include "platform/display/Bitmap.h"

namespace platform {

void Bitmap::setImage(Image image)
{
    // Pixels are compared by pointer, so equal pixels in another buffer still invalidate.
    if (image.pixels == image_.pixels && image.width == image_.width && image.height == image_.height) return;
    image_ = std::move(image);
    invalidate();
}

void Bitmap::setSmoothing(bool on)
{
    if (on == smoothing_) return;
    smoothing_ = on;
    invalidate();
}

Rect Bitmap::localBounds() const
{
    if (image_.isNull()) return {};
    return {0, 0, static_cast<double>(image_.width), static_cast<double>(image_.height)};
}

}  // namespace platform
