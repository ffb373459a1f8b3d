/*
 * Loads a picture from the cache folder or its address, shows it masked in a frame, and can drop
 * and reload it to save memory. load() keeps the request's details, and start() uses them both for
 * the first load and for restore(). The arrival callback hands the picture to the caller, who
 * places it with fit() or place(). Rows share the set of pending writes, so that one file name is
 * written once.
 */
#include "ui/screens/FeedPicture.h"

#include "Globals.h"
#include "ImageCache.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Symbol.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {

// Cache files whose background write has not finished yet. Two rows whose addresses end in
// the same name may both arrive before the first write is on disk; the later one must not
// replace the picture stored first.
std::set<std::string>& pendingWrites()
{
    static std::set<std::string> paths;
    return paths;
}

bool stored(const std::string& path)
{
    // A file counts as stored from the moment its write is queued, not only once it is on disk.
    return pendingWrites().contains(path) || Globals::fileExists(path);
}

}  // namespace

FeedPicture::~FeedPicture()
{
    // The load's callback captures this object, so it must not outlive it.
    cancel();
}

std::string FeedPicture::address(const std::string& imageUrl)
{
    std::string path = imageUrl;
    std::replace(path.begin(), path.end(), '\\', '/');
    return Globals::CMSAPIURL + path;
}

std::string FeedPicture::fileName(const std::string& address)
{
    const auto slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

platform::PictureSize FeedPicture::shownSize(platform::Symbol& frame)
{
    const platform::Element& mask = frame.part("transparentObject");
    // Rounds up so that the decoded picture is never smaller than the mask: 33.4 units at scale
    // 1.5 make 50.1, so 51 pixels.
    return {static_cast<int>(std::ceil(mask.width() * Globals::scale)),
            static_cast<int>(std::ceil(mask.height() * Globals::scale))};
}

void FeedPicture::load(const std::string& address, platform::PictureSize shown, Arrived arrived, Storage storage)
{
    address_ = address;
    shown_ = shown;
    arrived_ = std::move(arrived);
    storage_ = storage;
    released_ = false;
    start();
}

void FeedPicture::start()
{
    cancel();
    auto& s = platform::services();
    // A name that could leave the cache folder is fetched but never stored.
    const std::optional<std::string> path =
        storage_ == Storage::imageCache ? ImageCache::cachePath(address_) : std::nullopt;
    const bool cached = path && s.storage->exists(*path);
    const std::string source = cached ? s.storage->root() + "/" + *path : address_;
    // The stored file holds the picture at full size, so the first one fetched is decoded whole
    // once and scaled down after it has been stored; every other load decodes at the shown size.
    const bool storing = path && !stored(*path);
    load_ =
        s.images->load(source, storing ? platform::PictureSize{} : shown_,
                       [this, path, storing](std::optional<platform::Image> picture) {
                           load_ = 0;
                           if (!picture || picture->isNull()) return;
                           // Asked again because another row may have queued the same name while
                           // this load was under way.
                           if (storing && !stored(*path)) store(*picture, *path);
                           arrived_(storing ? platform::services().images->scaledToCover(*picture, shown_) : *picture);
                       });
}

void FeedPicture::cancel()
{
    if (load_) platform::services().images->cancel(load_);
    load_ = 0;
}

void FeedPicture::store(const platform::Image& picture, const std::string& path)
{
    auto& s = platform::services();
    // Marked before the write starts, and unmarked whether it succeeds or fails, so after a
    // failure a later load can store the file again.
    pendingWrites().insert(path);
    s.storage->writeAsync(path, s.images->encodeJpeg(picture, ImageCache::jpegQuality),
                          [path](bool) { pendingWrites().erase(path); });
}

void FeedPicture::fit(platform::Symbol& frame, const platform::Image& picture)
{
    const platform::Element& mask = frame.part("transparentObject");
    // Filling the side that needs the larger scale leaves no gap. A 200 x 100 mask (ratio 2) with
    // a 300 x 200 picture (1.5) fills the width: the height becomes about 133, and some 17 units
    // are cut off above and below. The cast avoids an integer division.
    place(frame, picture, mask.width() / mask.height() > static_cast<double>(picture.width) / picture.height);
}

platform::ElementPtr FeedPicture::put(platform::Symbol& frame, const platform::Image& picture, bool toWidth,
                                      const std::string& name)
{
    const platform::ElementPtr mask = frame.partPtr("transparentObject");
    auto bitmap = std::make_shared<platform::Bitmap>(picture);
    bitmap->setName(name);
    const double frameW = mask->width(), frameH = mask->height();
    if (toWidth) {
        bitmap->setScale(frameW / picture.width);
        bitmap->setPosition(mask->x(), mask->y() + (frameH - bitmap->height()) / 2);
    } else {
        bitmap->setScale(frameH / picture.height);
        bitmap->setPosition(mask->x() + (frameW - bitmap->width()) / 2, mask->y());
    }
    bitmap->setMask(mask);
    return frame.addChildAt(bitmap, 0);
}

void FeedPicture::place(platform::Symbol& frame, const platform::Image& picture, bool toWidth, const std::string& name)
{
    if (bitmap_) frame.removeChild(bitmap_.get());
    bitmap_ = put(frame, picture, toWidth, name);
    if (platform::Element* icon = frame.findPart("loadingIcon")) {
        // Takes shared ownership before the removal, so that release() can put the same icon back.
        // When a second picture is placed the icon is already out, and icon_ keeps it.
        icon_ = frame.childPtr(icon);
        frame.removeChild(icon);
    }
}

void FeedPicture::release(platform::Symbol& frame)
{
    // With neither a load nor a picture, the load failed or never began; released_ stays false, so
    // restore() does not retry it.
    if (released_ || (!load_ && !bitmap_)) return;
    cancel();
    released_ = true;
    // A load stopped before its picture was placed has left the icon in the frame.
    if (!bitmap_) return;
    frame.removeChild(bitmap_.get());
    bitmap_.reset();
    if (icon_) frame.addChild(std::move(icon_));
}

void FeedPicture::restore()
{
    if (!released_) return;
    released_ = false;
    start();
}
