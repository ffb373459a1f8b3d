#pragma once
// An invisible rectangle from the layout: a button's hit area, a holder of rows, an element's
// extent (`dimensions`), a clipping mask or a scroll bar's drawing surface. It has no behaviour;
// alpha 0 still takes the pointer, so it works as a hit area.

#include "platform/display/Symbol.h"

class TransparentObject : public platform::Symbol {
public:
    TransparentObject() = default;
    // One made in code: an empty surface, or a w x h hit rectangle when a size is given.
    static std::shared_ptr<TransparentObject> make(double w = 0, double h = 0);
};
