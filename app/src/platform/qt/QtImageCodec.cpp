/*
 * Decodes, scales and encodes pictures through QImage, either directly in the call or as a load
 * that ends in a callback. A load is entered in live_, fetches its bytes first if its source is a
 * web address, is decoded on a worker and ends in deliver(). live_ has no lock, so worker code
 * must not touch it; the static decoders use no member. A picture that cannot be fetched or
 * decoded arrives as nullopt.
 */
#include "platform/qt/QtImageCodec.h"

#include "platform/render/QtImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Decoders read by content, not by file name: the image cache keeps JPEG under ".png" names.
std::optional<Image> fromQImage(const QImage& decoded)
{
    if (decoded.isNull()) return std::nullopt;
    return imageFromQImage(decoded);
}

// Pixels for every point of the image: a QImage over fewer would read past them.
bool wellFormed(const Image& image)
{
    // The cast comes first so that the product is computed in size_t and cannot overflow int.
    return !image.isNull() && image.pixels->size() >= static_cast<std::size_t>(image.width) * image.height;
}

bool isWebAddress(const std::string& source)
{
    return source.starts_with("http://") || source.starts_with("https://");
}

}  // namespace

QtImageCodec::QtImageCodec(int timeoutMs) : timeoutMs_(timeoutMs) {}

// Shrinks by the larger of the two ratios and never enlarges. For 4000 x 3000 and a cover of 400 x
// 400 the ratios are 0.1 and 0.133, which gives 534 x 400. A cover of 0 x 0 gives scale 0 and so
// the full size. The 1e-9 keeps rounding noise just above 400 from becoming 401.
PictureSize QtImageCodec::coverSize(int width, int height, PictureSize cover)
{
    if (width <= 0 || height <= 0) return {width, height};
    const double scale = std::max(static_cast<double>(cover.width) / width, static_cast<double>(cover.height) / height);
    if (scale <= 0 || scale >= 1) return {width, height};
    // Rounded up: the covered side never falls a pixel short.
    return {std::max(1, static_cast<int>(std::ceil(width * scale - 1e-9))),
            std::max(1, static_cast<int>(std::ceil(height * scale - 1e-9)))};
}

std::optional<Image> QtImageCodec::decodeBytes(const Bytes& bytes, PictureSize cover)
{
    // Wraps the bytes without a copy, so they must stay alive until the reader is done; anything
    // past INT32_MAX bytes is cut off.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The JPEG reader scales while it decodes (in the DCT): the full-size pixels never exist.
    QImageReader reader(&buffer);
    // When the reader cannot tell the size before decoding, the picture is decoded at full size.
    const QSize full = reader.size();
    if (full.isValid()) {
        const PictureSize shown = coverSize(full.width(), full.height(), cover);
        if (shown.width != full.width() || shown.height != full.height())
            reader.setScaledSize(QSize(shown.width, shown.height));
    }
    return fromQImage(reader.read());
}

std::optional<Image> QtImageCodec::decodeFile(const std::string& path, PictureSize cover)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    return decodeBytes(Bytes(data.begin(), data.end()), cover);
}

std::optional<Image> QtImageCodec::decode(const Bytes& bytes) const
{
    return decodeBytes(bytes);
}

Bytes QtImageCodec::encodeJpeg(const Image& image, int quality) const
{
    if (!wellFormed(image)) return {};
    const QImage view = wrapAsQImage(image);  // the JPEG writer drops the alpha channel
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!view.save(&buffer, "JPEG", std::clamp(quality, 1, 100))) return {};
    return Bytes(out.begin(), out.end());
}

Image QtImageCodec::fitWithin(const Image& image, int longSide) const
{
    if (!wellFormed(image) || longSide <= 0 || std::max(image.width, image.height) <= longSide) return image;
    return imageFromQImage(
        wrapAsQImage(image).scaled(longSide, longSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

Image QtImageCodec::scaledToCover(const Image& image, PictureSize cover) const
{
    if (!wellFormed(image)) return image;
    const PictureSize shown = coverSize(image.width, image.height, cover);
    if (shown.width == image.width && shown.height == image.height) return image;
    // An opaque picture stays opaque: scaled as RGB32, it keeps being drawn without a copy.
    const QImage view = wrapAsQImage(image, image.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    return imageFromQImage(view.scaled(shown.width, shown.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

LoadId QtImageCodec::load(const std::string& source, PictureSize cover, std::function<void(std::optional<Image>)> done)
{
    const LoadId id = nextId_++;
    // Registered before the work starts, because the completion and deliver() look the load up by
    // id.
    live_.emplace(id, Load{0, std::move(done)});
    if (isWebAddress(source)) {
        HttpRequest request;
        request.url = source;
        request.timeoutMs = timeoutMs_;
        // The completion cannot run after cancel(): that aborts the request first.
        live_[id].request = http_.send(std::move(request), [this, id, cover](const HttpResponse& response) {
            // The finished request is cleared, so a cancel() during the decode has nothing to
            // abort.
            live_.at(id).request = 0;
            if (!response.ok) return deliver(id, std::nullopt);
            decodeLater(id, [body = response.body, cover] { return decodeBytes(body, cover); });
        });
    } else if (source.starts_with('/')) {
        decodeLater(id, [source, cover] { return decodeFile(source, cover); });
    } else {
        decodeLater(id, [] { return std::optional<Image>(); });
    }
    return id;
}

// A decode that is already running is not stopped; its result finds no entry in deliver() and is
// dropped.
void QtImageCodec::cancel(LoadId id)
{
    const auto it = live_.find(id);
    if (it == live_.end()) return;
    if (it->second.request) http_.abort(it->second.request);
    live_.erase(it);
}

void QtImageCodec::decodeLater(LoadId id, std::function<std::optional<Image>()> decoder)
{
    // The outer function runs the decoder on a worker; the one it returns delivers the image on
    // the UI thread.
    decoders_.run([this, id, decoder = std::move(decoder)]() -> std::function<void()> {
        return [this, id, image = decoder()] { deliver(id, image); };
    });
}

void QtImageCodec::deliver(LoadId id, std::optional<Image> image)
{
    const auto it = live_.find(id);
    if (it == live_.end()) return;  // cancelled meanwhile
    // The callback is moved out and the entry erased first, so it may itself start or cancel
    // loads.
    auto done = std::move(it->second.done);
    live_.erase(it);
    if (done) done(std::move(image));
}

}  // namespace platform
