/*
 * Builds one tile of the handset grid and ties its tap to the selection shared with its siblings.
 * The look is the only record of being selected, so whatever changes the look changes the
 * selection.
 */
#include "ui/screens/subscriptions/SubscriptionHandsetItem.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/subscriptions/QuickTap.h"

std::shared_ptr<SubscriptionHandsetItem> SubscriptionHandsetItem::make(std::string id, const std::string& itemName,
                                                                       const std::string& itemPrice,
                                                                       const std::string& itemURL,
                                                                       const std::string& imageURL)
{
    auto item = platform::LayoutLibrary::instance().create<SubscriptionHandsetItem>(layoutName);
    item->id_ = std::move(id);
    item->gotoLook(QuickTap::Normal);
    item->present(itemName, itemPrice, itemURL, imageURL);
    // A plain pointer, so that the tap handler does not become an owner of the tile.
    SubscriptionHandsetItem* self = item.get();
    QuickTap::arm(*item, [self] { QuickTap::selectAmongSiblings(*self); });
    return item;
}

bool SubscriptionHandsetItem::selected() const
{
    return currentLook() == QuickTap::Selected;
}
