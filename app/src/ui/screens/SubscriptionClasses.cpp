/*
 * Registers a factory with LayoutLibrary for each subscriptions class listed here, keyed by layout
 * name. The registration itself creates no screen or row; a factory does so when it is called, so
 * this has to run before the first of these layouts is created.
 */
#include "ui/screens/SubscriptionClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/subscriptions/CashoutForm.h"
#include "ui/screens/subscriptions/PicturePicker.h"
#include "ui/screens/subscriptions/SOA.h"
#include "ui/screens/subscriptions/SOAPaymentItem.h"
#include "ui/screens/subscriptions/SubscriptionItem.h"
#include "ui/screens/subscriptions/SubscriptionsScreen.h"

void registerSubscriptionClasses()
{
    using platform::LayoutLibrary;
    // A string key is not checked against the class beside it: a misspelt name still compiles, so
    // rename the key and the layout together.
    LayoutLibrary::registerClass("SubscriptionsScreen", [] { return std::make_shared<SubscriptionsScreen>(); });
    LayoutLibrary::registerClass("SubscriptionItem", [] { return std::make_shared<SubscriptionItem>(); });
    LayoutLibrary::registerClass("SOA", [] { return std::make_shared<SOA>(); });
    LayoutLibrary::registerClass("SOAPaymentItem", [] { return std::make_shared<SOAPaymentItem>(); });
    LayoutLibrary::registerClass("PicturePicker", [] { return std::make_shared<PicturePicker>(); });
    LayoutLibrary::registerClass("CashoutForm", [] { return std::make_shared<CashoutForm>(); });
}
