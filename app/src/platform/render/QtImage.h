#pragma once
// Conversions between the platform's Image and Qt's QImage. Private to platform/ (it includes Qt).

#include "platform/Image.h"

#include <QImage>

#include <optional>
#include <string>

namespace platform {

// A QImage over the image's pixels, without a copy: valid while `image` keeps them. An opaque
// image may be wrapped as RGB32, which painters draw fastest.
QImage wrapAsQImage(const Image& image, QImage::Format format = QImage::Format_ARGB32);
// Straight-alpha ARGB32 pixels copied out of any QImage; a null QImage gives a null Image.
Image imageFromQImage(const QImage& qimage);
// Decodes a picture file (PNG, JPEG); nullopt when it cannot be read.
std::optional<Image> readImageFile(const std::string& path);

}  // namespace platform
