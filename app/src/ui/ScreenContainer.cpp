#include "ui/ScreenContainer.h"

#include "platform/display/Stage.h"

ScreenContainer::ScreenContainer()
{
    on(platform::EventType::Added, [this](platform::Event&) {
        if (auto* st = stage()) st->setBackgroundColor(0xFFFFFF);
    });
}

ScreenContainer::~ScreenContainer() = default;
