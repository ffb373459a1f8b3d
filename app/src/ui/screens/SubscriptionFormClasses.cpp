/*
 * Registers the wizard's classes with LayoutLibrary through one small template, which turns a
 * class and a layout name into a factory. The order of the calls carries no meaning, since each
 * stands for its own name.
 */
#include "ui/screens/SubscriptionFormClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/subscriptions/AllotteeListItem.h"
#include "ui/screens/subscriptions/HandsetSelector.h"
#include "ui/screens/subscriptions/LockinPeriodListItem.h"
#include "ui/screens/subscriptions/MonthlyPlanListItem.h"
#include "ui/screens/subscriptions/SubscriptionDetailsForm.h"
#include "ui/screens/subscriptions/SubscriptionFilesForm.h"
#include "ui/screens/subscriptions/SubscriptionForm.h"
#include "ui/screens/subscriptions/SubscriptionHandsetForm.h"
#include "ui/screens/subscriptions/SubscriptionHandsetItem.h"

namespace {

// T is named explicitly because it cannot be deduced from the name. It needs a default
// constructor, as the factory passes no arguments. The lambda captures nothing, so it stays valid
// long after bind returns.
template <class T>
void bind(const char* name)
{
    platform::LayoutLibrary::registerClass(name, [] { return std::make_shared<T>(); });
}

}  // namespace

void registerSubscriptionFormClasses()
{
    bind<SubscriptionForm>("SubscriptionForm");
    bind<SubscriptionDetailsForm>("SubscriptionDetailsForm");
    bind<AllotteeListItem>("AllotteeListItem");
    bind<MonthlyPlanListItem>("MonthlyPlanListItem");
    bind<LockinPeriodListItem>("LockinPeriodListItem");
    bind<SubscriptionHandsetForm>("SubscriptionHandsetForm");
    bind<HandsetSelector>("HandsetSelector");
    bind<SubscriptionHandsetItem>("SubscriptionHandsetItem");
    bind<SubscriptionFilesForm>("SubscriptionFilesForm");
}
