#pragma once
// Base of display elements that set themselves up the first time they are shown and clean up
// whenever they leave the display (scrollable areas, the sidebar, feed items).

#include "platform/display/Symbol.h"

class DisplayObject : public platform::Symbol {
public:
    DisplayObject();

    bool hasBeenAdded() const { return added_; }

protected:
    // The first time the element is added to the display; never again.
    virtual void onAdded() {}
    // Every time the element leaves the display after it was first added.
    virtual void onRemove() {}

private:
    bool added_ = false;
};
