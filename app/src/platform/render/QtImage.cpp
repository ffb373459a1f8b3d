/*
 * Converts between the platform's packed 32-bit pixels and QImage in both directions. Wrapping
 * shares the memory, while importing, which decoded files also go through, copies it into a new
 * buffer.
 */
#include "platform/render/QtImage.h"

#include <cstring>

namespace platform {

QImage wrapAsQImage(const Image& image, QImage::Format format)
{
    if (image.isNull()) return {};
    return QImage(reinterpret_cast<const uchar*>(image.pixels->data()), image.width, image.height, image.width * 4,
                  format);
}

Image imageFromQImage(const QImage& qimage)
{
    if (qimage.isNull()) return {};
    const QImage argb = qimage.convertToFormat(QImage::Format_ARGB32);
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(argb.width()) * argb.height());
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(pixels->data() + static_cast<std::size_t>(y) * argb.width(), argb.constScanLine(y),
                    static_cast<std::size_t>(argb.width()) * 4);
    // Opacity is read from the source, because the ARGB32 conversion has an alpha channel whatever
    // the source had.
    return {argb.width(), argb.height(), std::move(pixels), !qimage.hasAlphaChannel()};
}

std::optional<Image> readImageFile(const std::string& path)
{
    QImage q;
    if (!q.load(QString::fromStdString(path))) return std::nullopt;
    return imageFromQImage(q);
}

}  // namespace platform
