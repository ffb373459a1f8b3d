/*
 * Builds one row of the subscription list from the texts of a record. The status is compared once,
 * in make(), to pick the look; from then on the look alone tells whether the row waits for
 * payment, and the button passes that answer on with the id.
 */
#include "ui/screens/subscriptions/SubscriptionItem.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

#include <algorithm>
#include <cctype>

namespace {

std::string upper(std::string text)
{
    // Takes unsigned char because toupper is undefined for negative values, which bytes beyond
    // ASCII can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

std::shared_ptr<SubscriptionItem> SubscriptionItem::make(const std::string& id, const std::string& subscriptionName,
                                                         const std::string& subscriptionStatus,
                                                         const std::string& subscriptionPhoneNumber,
                                                         const std::string& subscriptionDetails, ViewAction onView)
{
    auto item = platform::LayoutLibrary::instance().create<SubscriptionItem>(layoutName);
    item->id_ = id;
    // Case does not matter: "Waiting for payment" matches, while any other wording gives the
    // normal look.
    item->gotoLook(upper(subscriptionStatus) == waitingForPayment ? WaitingForPayment : Normal);
    item->txtInfo().setText(subscriptionName + "\n" + Globals::firstLetterUpperCase(subscriptionStatus) + "\n" +
                            subscriptionPhoneNumber + "\n" + subscriptionDetails);
    SubscriptionItem* self = item.get();
    // Each look has its own button; the look is chosen above and stays.
    item->part("btnViewDetails").on(platform::EventType::Release, [self, onView](platform::Event&) {
        // An empty onView is allowed; the button then does nothing.
        if (onView) onView(self->id_, self->waitsForPayment());
    });
    return item;
}

void SubscriptionItem::built()
{
    txtInfo_ = &part<platform::TextField>("txtInfo");
    txtInfo_->setMultiline(true);
}
