#pragma once

#include <cstdint>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// 0xRRGGBB; alpha is carried separately wherever it matters.
using Color = std::uint32_t;

}  // namespace platform
