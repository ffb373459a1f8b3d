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
    // The smallest rectangle holding both; an empty side is ignored.
    Rect united(const Rect& o) const;
    // The common part (empty when they do not overlap), and whether there is one.
    Rect intersected(const Rect& o) const;
    bool intersects(const Rect& o) const { return !intersected(o).isEmpty(); }
    Rect adjusted(double by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
};

// An affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Scale, then rotate (degrees, clockwise on screen), then translate.
    static Transform of(double x, double y, double scaleX, double scaleY, double rotationDegrees);
    Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Rect mapRect(const Rect& r) const;  // bounding box of the mapped corners
    // This map followed by `outer`.
    Transform then(const Transform& outer) const;
    double determinant() const { return a * d - b * c; }
    bool invertible() const;
    Transform inverted() const;  // identity when not invertible
    // Scale, rotation and shear without the translation.
    Transform linearPart() const { return {a, b, c, d, 0, 0}; }
    // Whether two maps agree up to rounding error, in full or without their translations.
    bool near(const Transform& o) const;
    bool sameLinearPart(const Transform& o) const { return linearPart().near(o.linearPart()); }
};

// 0xRRGGBB; alpha is carried separately wherever it matters.
using Color = std::uint32_t;

}  // namespace platform
