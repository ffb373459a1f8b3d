#include "platform/render/TextCache.h"

#include "platform/display/TextField.h"
#include "platform/display/detail/TextLayout.h"
#include "platform/render/QtGeometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A band of this many device rows costs about 1 MB at phone width.
constexpr int bandHeight = 256;
constexpr int maxBandWidth = 4096;
// Antialiased ink reaches a little past the field's box.
constexpr int margin = 2;

}  // namespace

bool TextCache::rekey(Entry& e, const TextField& field, const Transform& device, std::uint64_t frame)
{
    // A field that changed in the previous frame as well is animating: painting it directly is
    // cheaper than painting a bitmap every frame.
    const bool animating = e.keyedInFrame != 0 && e.keyedInFrame + 1 == frame;
    e.revision = field.revision();
    e.linear = device.linearPart();
    e.keyedInFrame = frame;
    e.fraction = {device.tx - std::floor(device.tx), device.ty - std::floor(device.ty)};
    const Rect b = e.linear.mapRect(field.localBounds());
    e.origin = {std::floor(b.x + e.fraction.x) - margin, std::floor(b.y + e.fraction.y) - margin};
    e.width = static_cast<int>(std::ceil(b.right() + e.fraction.x) + margin - e.origin.x);
    e.height = static_cast<int>(std::ceil(b.bottom() + e.fraction.y) + margin - e.origin.y);
    e.bands.assign(b.isEmpty() ? 0 : static_cast<std::size_t>((e.height + bandHeight - 1) / bandHeight), QImage());
    return !animating;
}

bool TextCache::draw(QPainter& painter, const TextField& field, const Transform& device, double alpha, const Rect& clip,
                     std::uint64_t frame)
{
    const std::shared_ptr<const Element> self = field.weak_from_this().lock();
    if (!self) return false;  // not shared-owned: nothing to key a cache on safely
    Entry& e = entries_[&field];
    const bool current = e.owner.lock() == self && e.revision == field.revision() && device.sameLinearPart(e.linear);
    if (!current) {
        e.owner = self;
        if (!rekey(e, field, device, frame)) return false;
    }
    if (e.bands.empty() || e.width > maxBandWidth) return false;
    e.usedInFrame = frame;
    // Whole device pixels keep the bitmaps crisp.
    const double left = std::round(device.tx - e.fraction.x) + e.origin.x;
    const double top = std::round(device.ty - e.fraction.y) + e.origin.y;
    const int n = static_cast<int>(e.bands.size());
    const int first = std::max(0, static_cast<int>(std::floor((clip.y - top) / bandHeight)));
    const int last = std::min(n - 1, static_cast<int>(std::floor((clip.bottom() - top) / bandHeight)));
    painter.save();
    painter.setTransform(QTransform());
    painter.setOpacity(alpha);
    for (int i = first; i <= last; ++i) {
        QImage& band = e.bands[static_cast<std::size_t>(i)];
        if (band.isNull()) band = paintBand(e, field, i, painter.renderHints());
        painter.drawImage(QPointF(left, top + i * bandHeight), band);
    }
    painter.restore();
    // The bands next to the view stay for a scroll back; farther ones go.
    for (int i = 0; i < n; ++i)
        if (i < first - 1 || i > last + 1) e.bands[static_cast<std::size_t>(i)] = QImage();
    return true;
}

QImage TextCache::paintBand(const Entry& e, const TextField& field, int band, QPainter::RenderHints hints)
{
    const int top = band * bandHeight;
    QImage image(e.width, std::min(bandHeight, e.height - top), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(hints);
    // The field's device map, less its whole-pixel position, less the band's place.
    const Transform toBand = e.linear.then({1, 0, 0, 1, e.fraction.x - e.origin.x, e.fraction.y - e.origin.y - top});
    painter.setTransform(toQt(toBand));
    const Rect visible =
        toBand.inverted().mapRect({0, 0, static_cast<double>(image.width()), static_cast<double>(image.height())});
    linesPainted_ += static_cast<std::uint64_t>(field.layout().paint(painter, field, false, toQt(visible)));
    painter.end();
    ++bandPaints_;
    return image;
}

void TextCache::purge(std::uint64_t frame, std::uint64_t keepUnused)
{
    std::erase_if(entries_, [&](const auto& kv) {
        return kv.second.usedInFrame + keepUnused < frame || kv.second.owner.expired();
    });
}

}  // namespace platform
