/*
 * Draws a fully transparent rectangle only when both sides are positive; otherwise the surface
 * stays empty.
 */
#include "TransparentObject.h"

std::shared_ptr<TransparentObject> TransparentObject::make(double w, double h)
{
    auto t = std::make_shared<TransparentObject>();
    if (w > 0 && h > 0) {
        t->graphics().beginFill(0xFFFFFF, 0);
        t->graphics().drawRect(0, 0, w, h);
        t->graphics().endFill();
    }
    return t;
}
