#pragma once
// A decoded picture: premultiplied-free ARGB32 pixels, shared cheaply between elements.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct Image {
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<std::uint32_t>> pixels;  // row-major, 0xAARRGGBB
    // Every pixel has alpha 0xFF (a decoded JPEG): straight and premultiplied are then the same
    // pixels, and a renderer can draw these ones without a converted copy.
    bool opaque = false;

    bool isNull() const { return width <= 0 || height <= 0 || !pixels; }
};

}  // namespace platform
