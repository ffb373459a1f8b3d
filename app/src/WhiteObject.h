#pragma once
// A layout element that turns fully transparent the first time it shows: the size placeholder
// and clipping mask of a scrollable area, and the chat thread's overlay. It is drawn white in
// the layouts so that it can be seen while laying a screen out.

#include "DisplayObject.h"

class WhiteObject : public DisplayObject {
public:
    WhiteObject() = default;
    // One made in code, w x h.
    static std::shared_ptr<WhiteObject> make(double w, double h);
    // Redraws it as a w x h rectangle at scale 1.
    void resize(double w, double h);

protected:
    void onAdded() override;
};
