/*
 * Draws a filled rectangle that alpha 0 hides once it is added.
 */
#include "WhiteObject.h"

std::shared_ptr<WhiteObject> WhiteObject::make(double w, double h)
{
    auto o = std::make_shared<WhiteObject>();
    o->resize(w, h);
    return o;
}

void WhiteObject::resize(double w, double h)
{
    // An earlier scale would otherwise multiply w and h.
    setScale(1);
    graphics().clear();
    graphics().beginFill(0xFFFFFF);
    graphics().drawRect(0, 0, w, h);
    graphics().endFill();
}

void WhiteObject::onAdded()
{
    setAlpha(0);
}
