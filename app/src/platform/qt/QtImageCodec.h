#pragma once

#include "platform/Services.h"
#include "platform/qt/BackgroundTasks.h"
#include "platform/qt/QtHttp.h"

#include <set>

namespace platform {

// Pictures through QImage. load() fetches http(s) addresses with its own HTTP client and
// reads absolute file paths; decoding runs on worker threads, results arrive on the UI thread.
class QtImageCodec : public ImageCodec {
public:
    explicit QtImageCodec(int timeoutMs = 30000);

    std::optional<Image> decode(const Bytes& bytes) const override;
    Bytes encodeJpeg(const Image& image, int quality) const override;
    Image fitWithin(const Image& image, int longSide) const override;
    Image scaledToCover(const Image& image, PictureSize cover) const override;
    using ImageCodec::load;
    LoadId load(const std::string& source, PictureSize cover, std::function<void(std::optional<Image>)> done) override;
    void cancel(LoadId id) override;

    bool loading() const { return !live_.empty(); }

    // For other services that decode off the UI thread (thread-safe); with a `cover` size, as
    // load() decodes.
    static std::optional<Image> decodeBytes(const Bytes& bytes, PictureSize cover = {});
    static std::optional<Image> decodeFile(const std::string& path, PictureSize cover = {});
    // The size scaledToCover() gives a picture of width x height pixels.
    static PictureSize coverSize(int width, int height, PictureSize cover);

private:
    struct Load {
        RequestId request = 0;  // 0 once the bytes are in (or for files)
        std::function<void(std::optional<Image>)> done;
    };

    void decodeLater(LoadId id, std::function<std::optional<Image>()> decoder);
    void deliver(LoadId id, std::optional<Image> image);

    int timeoutMs_;
    LoadId nextId_ = 1;
    std::map<LoadId, Load> live_;
    QtHttp http_;
    BackgroundTasks decoders_{2};  // declared last: destroyed first, before live_ goes
};

}  // namespace platform
