#pragma once
// How the phone window shows the device screen: scaled down to fit the monitor, the app's
// frame raised by the keyboard's pan. Kept free of Qt so that where a stage point is painted
// and where a click on it lands can be checked without a window.

#include "platform/display/Geometry.h"

namespace platform {

struct WindowMapping {
    double scale = 1;  // window pixels per device pixel

    // Where the app's frame is drawn, in window pixels: its top lies above the window's by
    // the pan while the keyboard covers the focused field.
    Rect appFrame(double stageWidth, double stageHeight, double pan) const
    {
        return {0, -pan * scale, stageWidth * scale, stageHeight * scale};
    }
    // The point of the glass under the mouse, in device pixels. The keyboard overlay takes it
    // from there: onto its keys, or into the stage with the pan added.
    Point toScreen(Point window) const { return {window.x / scale, window.y / scale}; }
};

}  // namespace platform
