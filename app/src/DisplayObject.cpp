#include "DisplayObject.h"

using platform::EventType;

DisplayObject::DisplayObject()
{
    // Listeners live on the element itself, so capturing this is safe for its whole life.
    on(EventType::Added, [this](platform::Event&) {
        if (added_) return;
        added_ = true;
        onAdded();
    });
    on(EventType::Removed, [this](platform::Event&) {
        if (added_) onRemove();
    });
}
