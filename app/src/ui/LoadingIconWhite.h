#pragma once
// The white spinner for dark backdrops: 30 degrees clockwise every display frame, a full turn
// every 12 frames.

#include "ui/LoadingIcon.h"

class LoadingIconWhite : public LoadingIcon {
public:
    LoadingIconWhite();
};
