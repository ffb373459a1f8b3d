#pragma once
// Draws the on-screen keyboard with QPainter. Private to the hosts (it includes Qt).

#include "platform/Image.h"

class QPainter;

namespace platform {

class OnScreenKeyboard;

namespace KeyboardPainter {

// Paints the board in stage pixels: the caller's painter maps stage pixels to its device.
void paint(QPainter& painter, const OnScreenKeyboard& board);

// The screen as the phone shows it: the frame raised by `pan` pixels (the keyboard's pan),
// the board painted over the bottom.
Image composite(const Image& frame, const OnScreenKeyboard& board, double pan);

}  // namespace KeyboardPainter

}  // namespace platform
