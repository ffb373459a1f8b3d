#pragma once
// The on-disk picture cache "cache/images/" in app storage: one JPEG per picture, named after
// the last segment of its address. Names that could leave the folder are refused.

#include "platform/Image.h"

#include <functional>
#include <optional>
#include <string>

class ImageCache {
public:
    static constexpr const char* folder = "cache/images/";
    static constexpr int jpegQuality = 90;

    // The cache file for an address, or nullopt when its last segment is not a safe file
    // name (empty, ".", "..", a backslash or a control character).
    static std::optional<std::string> cachePath(const std::string& url);

    static void load(const std::string& url, std::function<void(const platform::Image&)> onSuccess,
                     std::function<void()> onFailed, bool cache);
    // Encodes as JPEG and writes in the background, replacing the file and creating folders.
    static void save(const platform::Image& picture, const std::string& path);
    static void read(const std::string& path, std::function<void(std::optional<platform::Image>)> callback);
};
