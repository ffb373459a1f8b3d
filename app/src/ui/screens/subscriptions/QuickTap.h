#pragma once
// The wizard's choosing gesture: a release less than half a second after the press on an
// element is a tap; a longer press is none, so holding a row to scroll its list never picks
// it. A chosen item shows look 2 (selected) and every other item of its holder look 1.

#include <functional>

namespace platform {
class Element;
class Symbol;
}  // namespace platform

class QuickTap {
public:
    QuickTap() = delete;

    static constexpr double limitSeconds = 0.5;
    enum Look { Normal = 1, Selected = 2 };

    // Runs `onTap` for each quick tap on `element`.
    static void arm(platform::Element& element, std::function<void()> onTap);
    // Look 1 for every item of the holder that has looks, then look 2 for `item`.
    static void selectAmongSiblings(platform::Symbol& item);
};
