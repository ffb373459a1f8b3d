/*
 * Loads pictures by address, preferring a stored copy, and writes fetched ones to app storage as
 * JPEG. The load method turns the address into a file name through cachePath, asks the image
 * service for the file or the address, and saves the result if the caller wants it cached. An
 * address without a usable name still loads but is not stored.
 */
#include "ImageCache.h"

#include "platform/Services.h"

#include <memory>

std::optional<std::string> ImageCache::cachePath(const std::string& url)
{
    const auto slash = url.rfind('/');
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    for (const char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    return std::string(folder) + name;
}

void ImageCache::load(const std::string& url, std::function<void(const platform::Image&)> onSuccess,
                      std::function<void()> onFailed, bool cache)
{
    auto& s = platform::services();
    const auto path = cachePath(url);
    const bool cached = path && s.storage->exists(*path);
    const std::string source = cached ? s.storage->root() + "/" + *path : url;
    auto success = std::make_shared<std::function<void(const platform::Image&)>>(std::move(onSuccess));
    auto failed = std::make_shared<std::function<void()>>(std::move(onFailed));
    s.images->load(source, [path, cache, success, failed](std::optional<platform::Image> picture) {
        if (!picture) {
            if (*failed) (*failed)();
            return;
        }
        // Storage is asked again because the file may have appeared while the picture was loading.
        // The write runs in the background, so the success callback does not wait for it.
        if (cache && path && !platform::services().storage->exists(*path)) save(*picture, *path);
        if (*success) (*success)(*picture);
    });
}

void ImageCache::save(const platform::Image& picture, const std::string& path)
{
    auto& s = platform::services();
    s.storage->writeAsync(path, s.images->encodeJpeg(picture, jpegQuality), nullptr);
}

void ImageCache::read(const std::string& path, std::function<void(std::optional<platform::Image>)> callback)
{
    auto& s = platform::services();
    if (!s.storage->exists(path)) {
        callback(std::nullopt);
        return;
    }
    s.images->load(s.storage->root() + "/" + path, std::move(callback));
}
