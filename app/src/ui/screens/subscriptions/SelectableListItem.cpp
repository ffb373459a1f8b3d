/*
 * Holds a row's selection in its look alone, so there is no separate flag to keep in step.
 */
#include "ui/screens/subscriptions/SelectableListItem.h"

#include "platform/display/TextField.h"
#include "ui/screens/subscriptions/QuickTap.h"

bool SelectableListItem::selected() const
{
    return currentLook() == QuickTap::Selected;
}

void SelectableListItem::setUp(const char* textPart, SelectAction onSelect, std::string id, const std::string& text,
                               bool selected)
{
    id_ = std::move(id);
    label_ = &part<platform::TextField>(textPart);
    label_->setText(text);
    gotoLook(selected ? QuickTap::Selected : QuickTap::Normal);
    QuickTap::arm(*this, [this, onSelect] {
        // The looks change before the action runs, so whatever the action does to them stands.
        QuickTap::selectAmongSiblings(*this);
        if (onSelect) onSelect(id_);
    });
}
