#pragma once
// A spinner that layouts place wherever a wait is shown (the loading overlay, the picture
// frame of list rows). Its artwork is drawn around its origin, so it turns in place: 30
// degrees clockwise every fourth display frame, a full turn every 48 frames.

#include "DisplayObject.h"

class LoadingIcon : public DisplayObject {
public:
    LoadingIcon() : LoadingIcon(4) {}

protected:
    explicit LoadingIcon(int framesPerStep);
    void onAdded() override;

private:
    void turn();

    int framesPerStep_;
    int counter_ = 0;
};
