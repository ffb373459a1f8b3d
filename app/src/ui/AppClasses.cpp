/*
 * Calls the registration function of the toolkit and of each group of screens, at most once per
 * process. A new group of classes needs its header and its call added here.
 */
#include "ui/AppClasses.h"

#include "ui/ToolkitClasses.h"
#include "ui/screens/FeedClasses.h"
#include "ui/screens/MobileLoadClasses.h"
#include "ui/screens/RecordScreenClasses.h"
#include "ui/screens/ShopHelpClasses.h"
#include "ui/screens/SubscriptionClasses.h"
#include "ui/screens/SubscriptionFormClasses.h"
#include "ui/screens/login/LoginClasses.h"
#include "ui/screens/messenger/MessengerClasses.h"
#include "ui/screens/news/NewsClasses.h"
#include "ui/sidebar/ShellClasses.h"

void registerAppClasses()
{
    // Set before the calls below, so a nested or later call returns at once. It is a plain bool
    // without a lock, which suits calls from one thread.
    static bool done = false;
    if (done) return;
    done = true;
    registerToolkitClasses();
    registerLoginClasses();
    registerShellClasses();
    registerRecordScreenClasses();
    registerNewsClasses();
    registerMessengerClasses();
    registerFeedClasses();
    registerMobileLoadClasses();
    registerShopHelpClasses();
    registerSubscriptionClasses();
    registerSubscriptionFormClasses();
}
