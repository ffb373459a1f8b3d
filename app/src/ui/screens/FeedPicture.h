#pragma once
// The picture of a feed row (news, links). It comes from the image cache when a file of its
// name is there, otherwise from its address, and is then stored in the cache; once it has
// arrived it covers the row's picture frame. The cache is keyed by file name alone: the first
// picture stored under a name stays.

#include "platform/Image.h"
#include "platform/Services.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {
class Symbol;
}

class FeedPicture {
public:
    using Arrived = std::function<void(const platform::Image&)>;

    FeedPicture() = default;
    ~FeedPicture();
    FeedPicture(const FeedPicture&) = delete;
    FeedPicture& operator=(const FeedPicture&) = delete;

    // CMSAPIURL followed by an answer's image_url, its backslashes turned into "/".
    static std::string address(const std::string& imageUrl);
    // The cache file name: what follows the address's last "/".
    static std::string fileName(const std::string& address);

    // Starts loading; `arrived` runs once the picture is decoded (and queued for the cache). A
    // picture that cannot be loaded calls nothing: the frame keeps its loading icon.
    void load(const std::string& address, Arrived arrived);
    // Stops a load under way; its picture never arrives.
    void cancel();
    bool loading() const { return load_ != 0; }

    // Scales and centres `picture` so that it covers the frame's mask shape (its child
    // `transparentObject`), clips it to that shape, puts it beneath the frame's other content
    // and removes the frame's `loadingIcon`.
    static void fit(platform::Symbol& frame, const platform::Image& picture);
    // The same, with the picture scaled to the frame's width (centred vertically) or to its
    // height (centred horizontally) as the caller decides.
    static void place(platform::Symbol& frame, const platform::Image& picture, bool toWidth);

private:
    static void store(const platform::Image& picture, const std::string& path);

    platform::LoadId load_ = 0;
};
