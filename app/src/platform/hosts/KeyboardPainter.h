#pragma once
// Draws the on-screen keyboard with QPainter. Private to the hosts (it includes Qt).

#include "platform/Image.h"

class QPainter;

namespace platform {

class OnScreenKeyboard;

namespace KeyboardPainter {

// Paints the board in stage pixels: the caller's painter maps stage pixels to its device.
void paint(QPainter& painter, const OnScreenKeyboard& board);

// A copy of the frame with the board painted over its bottom.
Image composite(const Image& frame, const OnScreenKeyboard& board);

}  // namespace KeyboardPainter

}  // namespace platform
