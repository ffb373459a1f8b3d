#include "ui/screens/FeedPicture.h"

#include "Globals.h"
#include "ImageCache.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Symbol.h"

#include <algorithm>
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
    return pendingWrites().contains(path) || Globals::fileExists(path);
}

}  // namespace

FeedPicture::~FeedPicture()
{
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

void FeedPicture::load(const std::string& address, Arrived arrived)
{
    cancel();
    auto& s = platform::services();
    // A name that could leave the cache folder is fetched but never stored.
    const std::optional<std::string> path = ImageCache::cachePath(address);
    const bool cached = path && s.storage->exists(*path);
    const std::string source = cached ? s.storage->root() + "/" + *path : address;
    load_ = s.images->load(source, [this, path, arrived = std::move(arrived)](std::optional<platform::Image> picture) {
        load_ = 0;
        if (!picture || picture->isNull()) return;
        if (path && !stored(*path)) store(*picture, *path);
        arrived(*picture);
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
    pendingWrites().insert(path);
    s.storage->writeAsync(path, s.images->encodeJpeg(picture, ImageCache::jpegQuality),
                          [path](bool) { pendingWrites().erase(path); });
}

void FeedPicture::fit(platform::Symbol& frame, const platform::Image& picture)
{
    const platform::Element& mask = frame.part("transparentObject");
    place(frame, picture, mask.width() / mask.height() > static_cast<double>(picture.width) / picture.height);
}

void FeedPicture::place(platform::Symbol& frame, const platform::Image& picture, bool toWidth)
{
    const platform::ElementPtr mask = frame.partPtr("transparentObject");
    auto bitmap = std::make_shared<platform::Bitmap>(picture);
    bitmap->setName("picture");
    const double frameW = mask->width(), frameH = mask->height();
    if (toWidth) {
        bitmap->setScale(frameW / picture.width);
        bitmap->setPosition(mask->x(), mask->y() + (frameH - bitmap->height()) / 2);
    } else {
        bitmap->setScale(frameH / picture.height);
        bitmap->setPosition(mask->x() + (frameW - bitmap->width()) / 2, mask->y());
    }
    bitmap->setMask(mask);
    frame.addChildAt(bitmap, 0);
    if (platform::Element* icon = frame.findPart("loadingIcon")) frame.removeChild(icon);
}
