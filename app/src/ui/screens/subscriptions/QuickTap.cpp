#include "ui/screens/subscriptions/QuickTap.h"

#include "DateTime.h"
#include "platform/display/Symbol.h"

#include <memory>
#include <optional>

using platform::Event;
using platform::EventType;

void QuickTap::arm(platform::Element& element, std::function<void()> onTap)
{
    // Only a release that follows a press on this element counts, and only once.
    auto pressedAt = std::make_shared<std::optional<DateTime>>();
    element.on(EventType::Press, [pressedAt](Event&) { *pressedAt = DateTime::now(); });
    element.on(EventType::Release, [pressedAt, onTap](Event&) {
        const std::optional<DateTime> start = *pressedAt;
        pressedAt->reset();
        // The whole time held: the seconds part of a difference would let a press held a
        // minute and a moment pass for a tap.
        if (!start || static_cast<double>(DateTime::now().utcMillis() - start->utcMillis()) / 1000.0 >= limitSeconds)
            return;
        if (onTap) onTap();
    });
}

void QuickTap::selectAmongSiblings(platform::Symbol& item)
{
    if (platform::Container* holder = item.parent()) {
        for (const auto& child : holder->children()) {
            auto* sibling = dynamic_cast<platform::Symbol*>(child.get());
            if (sibling && sibling->lookCount() >= Selected) sibling->gotoLook(Normal);
        }
    }
    item.gotoLook(Selected);
}
