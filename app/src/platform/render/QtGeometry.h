#pragma once
// The platform's geometry as Qt's. Private to platform/ (it includes Qt).

#include "platform/display/Geometry.h"

#include <QRectF>
#include <QTransform>

namespace platform {

inline QTransform toQt(const Transform& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}
inline QRectF toQt(const Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

}  // namespace platform
