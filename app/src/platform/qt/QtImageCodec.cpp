#include "platform/qt/QtImageCodec.h"

#include "platform/render/QtImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <algorithm>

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
    return !image.isNull() && image.pixels->size() >= static_cast<std::size_t>(image.width) * image.height;
}

bool isWebAddress(const std::string& source)
{
    return source.starts_with("http://") || source.starts_with("https://");
}

}  // namespace

QtImageCodec::QtImageCodec(int timeoutMs) : timeoutMs_(timeoutMs) {}

std::optional<Image> QtImageCodec::decodeBytes(const Bytes& bytes)
{
    QImage image;
    image.loadFromData(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
    return fromQImage(image);
}

std::optional<Image> QtImageCodec::decodeFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return fromQImage(QImage::fromData(file.readAll()));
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

LoadId QtImageCodec::load(const std::string& source, std::function<void(std::optional<Image>)> done)
{
    const LoadId id = nextId_++;
    live_.emplace(id, Load{0, std::move(done)});
    if (isWebAddress(source)) {
        HttpRequest request;
        request.url = source;
        request.timeoutMs = timeoutMs_;
        // The completion cannot run after cancel(): that aborts the request first.
        live_[id].request = http_.send(std::move(request), [this, id](const HttpResponse& response) {
            live_.at(id).request = 0;
            if (!response.ok) return deliver(id, std::nullopt);
            decodeLater(id, [body = response.body] { return decodeBytes(body); });
        });
    } else if (source.starts_with('/')) {
        decodeLater(id, [source] { return decodeFile(source); });
    } else {
        decodeLater(id, [] { return std::optional<Image>(); });
    }
    return id;
}

void QtImageCodec::cancel(LoadId id)
{
    const auto it = live_.find(id);
    if (it == live_.end()) return;
    if (it->second.request) http_.abort(it->second.request);
    live_.erase(it);
}

void QtImageCodec::decodeLater(LoadId id, std::function<std::optional<Image>()> decoder)
{
    decoders_.run([this, id, decoder = std::move(decoder)]() -> std::function<void()> {
        return [this, id, image = decoder()] { deliver(id, image); };
    });
}

void QtImageCodec::deliver(LoadId id, std::optional<Image> image)
{
    const auto it = live_.find(id);
    if (it == live_.end()) return;  // cancelled meanwhile
    auto done = std::move(it->second.done);
    live_.erase(it);
    if (done) done(std::move(image));
}

}  // namespace platform
