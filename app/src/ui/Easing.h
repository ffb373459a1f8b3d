#pragma once
// Eased motion that comes to rest. Each step keeps a share of the gap to the rest value, which
// alone would never close: once the gap is too small to show, the value lands on the rest
// value exactly, so the animation stops changing the screen.

namespace easing {

// Below these a change shows in no pixel: a position (device pixels) moves antialiased edges
// by less than one 8-bit step, an opacity changes no 8-bit channel.
constexpr double restPixels = 1.0 / 256;
constexpr double restAlpha = 1.0 / 512;

// One step of `value` towards `rest`, keeping `keep` of the gap; `rest` itself when the gap is
// already below `near`.
double towards(double value, double rest, double keep, double near);

}  // namespace easing
