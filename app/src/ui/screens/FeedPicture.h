#pragma once
// The picture of a feed row or shop tile in its frame. A feed picture comes from the image
// cache when a file of its name is there, otherwise from its address, and is then stored in
// the cache (keyed by file name alone: the first picture stored under a name stays); a shop
// picture comes from its address every time. Either is decoded to the size it is shown at,
// never held at full size, and the frame's element is its only copy. A row far from sight can
// release the pixels and restore them later from the cached file.

#include "platform/Image.h"
#include "platform/Services.h"
#include "platform/display/Element.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {
class Symbol;
}

class FeedPicture {
public:
    using Arrived = std::function<void(const platform::Image&)>;
    // Where a loaded picture is kept besides the screen: in the image cache, or nowhere.
    enum class Storage { imageCache, none };

    FeedPicture() = default;
    ~FeedPicture();
    FeedPicture(const FeedPicture&) = delete;
    FeedPicture& operator=(const FeedPicture&) = delete;

    // CMSAPIURL followed by an answer's image_url, its backslashes turned into "/".
    static std::string address(const std::string& imageUrl);
    // The cache file name: what follows the address's last "/".
    static std::string fileName(const std::string& address);
    // The device pixels that `frame`'s mask shape (its child `transparentObject`) takes on a
    // screen of Globals::scale pixels a design unit.
    static platform::PictureSize shownSize(platform::Symbol& frame);

    // Starts loading, decoded to cover `shown` device pixels; `arrived` runs once the picture
    // is decoded (and queued for the cache). A picture that cannot be loaded calls nothing:
    // the frame keeps its loading icon.
    void load(const std::string& address, platform::PictureSize shown, Arrived arrived,
              Storage storage = Storage::imageCache);
    // Stops a load under way; its picture never arrives.
    void cancel();
    bool loading() const { return load_ != 0; }

    // Scales and centres `picture` so that it covers the frame's mask shape, then places it.
    void fit(platform::Symbol& frame, const platform::Image& picture);
    // Puts `picture` into the frame scaled to the mask's width (centred vertically) or to its
    // height (centred horizontally) as the caller decides, clipped to the mask, beneath the
    // frame's other content, as the element `name`; the frame's `loadingIcon` goes.
    void place(platform::Symbol& frame, const platform::Image& picture, bool toWidth,
               const std::string& name = "picture");
    // The fit and clip of place() alone, for any frame with a mask shape; gives the element.
    static platform::ElementPtr put(platform::Symbol& frame, const platform::Image& picture, bool toWidth,
                                    const std::string& name = "picture");

    // Far from sight: stops a load under way or takes the picture out of the frame, and brings
    // the loading icon back. A picture that failed to load is left alone (it is not tried again).
    void release(platform::Symbol& frame);
    // Back in sight: loads a released picture again, from the image cache when it is there.
    void restore();
    bool released() const { return released_; }

private:
    void start();
    static void store(const platform::Image& picture, const std::string& path);

    std::string address_;
    platform::PictureSize shown_;
    Arrived arrived_;
    Storage storage_ = Storage::imageCache;
    platform::LoadId load_ = 0;
    bool released_ = false;
    platform::ElementPtr bitmap_;  // the picture in the frame, while it is there
    platform::ElementPtr icon_;    // the frame's loading icon, while the picture replaces it
};
