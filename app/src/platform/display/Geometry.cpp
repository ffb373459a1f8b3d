/*
 * Rectangle and affine map arithmetic for placing, measuring and hit testing elements. Everything
 * works on values and returns a new one. Degenerate input gives a defined result: an empty
 * rectangle or the identity map.
 */
#include "platform/display/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

Rect Rect::united(const Rect& o) const
{
    if (o.isEmpty()) return *this;
    if (isEmpty()) return o;
    const double l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
}

Rect Rect::intersected(const Rect& o) const
{
    const double l = std::max(x, o.x), t = std::max(y, o.y);
    // Clamping keeps sizes from going negative: spans 0 to 10 and 20 to 30 give 10 - 20, which
    // becomes width 0.
    return {l, t, std::max(0.0, std::min(right(), o.right()) - l), std::max(0.0, std::min(bottom(), o.bottom()) - t)};
}

Transform Transform::of(double x, double y, double scaleX, double scaleY, double rotationDegrees)
{
    if (rotationDegrees == 0) return {scaleX, 0, 0, scaleY, x, y};
    const double r = rotationDegrees * std::numbers::pi / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    // With y pointing down this turns clockwise: at 90 degrees and scale 1, (1, 0) maps to (0, 1).
    return {cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

Rect Transform::mapRect(const Rect& r) const
{
    // All four corners are needed, since rotation or a negative scale can make any of them the
    // extreme one.
    const Point p[4] = {map({r.x, r.y}), map({r.right(), r.y}), map({r.x, r.bottom()}), map({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rt = p[0].x, bt = p[0].y;
    for (const Point& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rt = std::max(rt, q.x);
        bt = std::max(bt, q.y);
    }
    return {l, t, rt - l, bt - t};
}

Transform Transform::then(const Transform& o) const
{
    // The matrix product o * this, so this map applies first; swapping the two changes the result.
    return {o.a * a + o.c * b, o.b * a + o.d * b,          o.a * c + o.c * d,
            o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

bool Transform::invertible() const
{
    return std::abs(determinant()) > 1e-12;
}

Transform Transform::inverted() const
{
    if (!invertible()) return {};
    const double det = determinant();
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone through the inverted linear part: scale 2 with tx 10 gives ia 0.5
    // and tx -5, so 10 maps back to 0.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

bool Transform::near(const Transform& o) const
{
    constexpr double eps = 1e-9;
    const auto close = [](double p, double q) { return std::abs(p - q) < eps; };
    return close(a, o.a) && close(b, o.b) && close(c, o.c) && close(d, o.d) && close(tx, o.tx) && close(ty, o.ty);
}

}  // namespace platform
