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

    bool isNull() const { return width <= 0 || height <= 0 || !pixels; }
};

}  // namespace platform
