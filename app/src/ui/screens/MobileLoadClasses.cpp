/*
 * Registers the factories for the reload screen, its amount list and the monthly transactions
 * list, so that layouts can create them by class name. It only fills the library's table; the
 * objects are made when a layout is built.
 */
#include "ui/screens/MobileLoadClasses.h"

#include "ReloadAmountItem.h"
#include "ReloadAmountList.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/screens/mobileReload/MobileReloadScreen.h"
#include "ui/screens/monthlyTransactions/MonthlyTransactionItem.h"
#include "ui/screens/monthlyTransactions/MonthlyTransactionsScreen.h"

// Needs to run before a layout naming one of these classes is created.
void registerMobileLoadClasses()
{
    using platform::LayoutLibrary;
    LayoutLibrary::registerClass("MobileReloadScreen", [] { return std::make_shared<MobileReloadScreen>(); });
    LayoutLibrary::registerClass("ReloadAmountList", [] { return std::make_shared<ReloadAmountList>(); });
    LayoutLibrary::registerClass("ReloadAmountItem", [] { return std::make_shared<ReloadAmountItem>(); });
    LayoutLibrary::registerClass("MonthlyTransactionsScreen",
                                 [] { return std::make_shared<MonthlyTransactionsScreen>(); });
    LayoutLibrary::registerClass("MonthlyTransactionItem", [] { return std::make_shared<MonthlyTransactionItem>(); });
}
