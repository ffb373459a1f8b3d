#pragma once
// The on-screen keyboard's look: a light grey board with white letter caps, darker function
// caps, the app's blue on the enter key. Sizes are shares of a key cap's height.

#include "platform/display/Geometry.h"

namespace platform::keyboardstyle {

inline constexpr Color board = 0xE3E6EA;
inline constexpr Color letterCap = 0xFFFFFF;
inline constexpr Color functionCap = 0xC9CFD6;
inline constexpr Color pressedCap = 0xAEB6BF;
inline constexpr Color capShadow = 0xB4BAC1;
inline constexpr Color accent = 0x286185;  // enter key; shift when on
inline constexpr Color accentPressed = 0x153349;
inline constexpr Color ink = 0x202124;
inline constexpr Color inkOnAccent = 0xFFFFFF;
inline constexpr Color stripRule = 0xCDD2D8;

inline constexpr double cornerRadius = 0.14;  // of the cap's height
inline constexpr double shadowOffset = 0.025;
inline constexpr double letterSize = 0.40;
inline constexpr double labelSize = 0.26;  // "?123", "ABC", "=\<"
inline constexpr double iconSize = 0.42;
inline constexpr double hideIconSize = 0.8;  // the hide key's cap is the tool strip's, much lower
inline constexpr double previewGrow = 1.25;  // the balloon over a pressed letter, in cap widths
inline constexpr double previewLetterSize = 0.62;

}  // namespace platform::keyboardstyle
