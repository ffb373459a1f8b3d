/*
 * Collects the amount items among its children, keeps one of them selected and reports that choice
 * as digits. The selection lives in the items' looks, not in a field here.
 */
#include "ReloadAmountList.h"

#include "AnimatedButton.h"
#include "ReloadAmountItem.h"
#include "platform/display/TextField.h"

#include <algorithm>

using platform::Event;
using platform::EventType;

void ReloadAmountList::built()
{
    header_ = &part<platform::TextField>("txtAmount");
    proceed_ = &part<AnimatedButton>("btnProceed");
    for (const auto& child : children())
        if (auto* item = dynamic_cast<ReloadAmountItem*>(child.get())) items_.push_back(item);
    // Checked before the first amount is selected, so a layout without items fails with a message
    // that names it.
    if (items_.empty()) throw platform::LayoutError(std::string(layoutName) + " holds no ReloadAmountItem");
    auto& first = part<ReloadAmountItem>(firstAmount);
    select(first);
    first.showLabel();
}

void ReloadAmountList::onAdded()
{
    for (ReloadAmountItem* item : items_)
        itemListeners_.push_back(item->on(EventType::Press, [this, item](Event&) { select(*item); }));
}

void ReloadAmountList::onRemove()
{
    // Listeners were added in the order of items_, so index i pairs each id with its item.
    // Clearing the ids lets a later onAdded start afresh.
    for (std::size_t i = 0; i < itemListeners_.size(); ++i) items_[i]->off(itemListeners_[i]);
    itemListeners_.clear();
    DisplayObject::onRemove();
}

void ReloadAmountList::select(ReloadAmountItem& item)
{
    for (ReloadAmountItem* each : items_) each->setSelected(false);
    item.setSelected(true);
}

std::string ReloadAmountList::selectedAmount() const
{
    const auto chosen =
        std::find_if(items_.begin(), items_.end(), [](const ReloadAmountItem* i) { return i->selected(); });
    if (chosen == items_.end()) return "0";
    std::string amount = (*chosen)->name();
    std::erase(amount, 'p');
    return amount;
}
