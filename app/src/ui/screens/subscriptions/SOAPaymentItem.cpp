/*
 * Builds a payment row from its layout and joins the three strings with line breaks in one
 * multiline field; built() must have found that field before make() writes to it.
 */
#include "ui/screens/subscriptions/SOAPaymentItem.h"

#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

std::shared_ptr<SOAPaymentItem> SOAPaymentItem::make(const std::string& amount, const std::string& date,
                                                     const std::string& details)
{
    auto item = platform::LayoutLibrary::instance().create<SOAPaymentItem>(layoutName);
    item->txtInfo().setText(amount + "\n" + date + "\n" + details);
    return item;
}

void SOAPaymentItem::built()
{
    txtInfo_ = &part<platform::TextField>("txtInfo");
    txtInfo_->setMultiline(true);
}
