#pragma once

#include "platform/display/Geometry.h"

#include <string>

namespace platform {

// One key of the on-screen keyboard, placed on the stage (device pixels).
struct KeyCap {
    enum class Kind { Character, Space, Shift, Page, Backspace, Enter, Hide };

    Kind kind = Kind::Character;
    std::string text;  // what a character key types before shift; the label of other keys
    Rect cell;         // the area that takes the finger: cells tile their row, gaps included
    Rect cap;          // the key cap as drawn, inside the cell

    Point centre() const { return {cap.x + cap.width / 2, cap.y + cap.height / 2}; }
};

}  // namespace platform
