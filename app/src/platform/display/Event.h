#pragma once

#include "platform/display/Geometry.h"

#include <cstdint>
#include <functional>

namespace platform {

class Element;

// Pointer events go to the topmost hit element and bubble to its ancestors and the stage.
// When the finger lifts, the order is Release, Tap (press and release on the same element),
// then PointerLeave for every element the pointer was over: on a touch screen the pointer
// leaves with the finger. PointerLeave also fires when a moving pointer leaves an element.
// Added/Removed go to each element of a subtree entering or leaving the stage (no bubbling).
// Frame goes to every element on the stage that listens for it, once per display frame.
// TextChange and KeyRelease bubble from the edited field, and so does EnterKey, the Enter key
// in a single-line input (a multiline one takes it as a line break); KeyboardActivate/Deactivate
// bubble from the field that has (or had) the focus, or go to the stage.
enum class EventType {
    Press,
    Move,
    Release,
    Tap,
    PointerLeave,
    Added,
    Removed,
    Frame,
    Resize,
    TextChange,
    KeyRelease,
    EnterKey,
    KeyboardActivate,
    KeyboardDeactivate,
};

struct Event {
    EventType type;
    Element* target = nullptr;         // the element the event was dispatched to first
    Element* currentTarget = nullptr;  // the element whose listener runs now
    Point stagePoint;                  // pointer position in stage pixels (pointer events)
    bool propagationStopped = false;

    void stopPropagation() { propagationStopped = true; }
};

using Listener = std::function<void(Event&)>;
using ListenerId = std::uint64_t;

}  // namespace platform
