/*
 * Registers a factory for the screen and the row of each of the three feeds under the names their
 * layouts use. Each call of a factory makes a new object, so one row class can fill a whole list.
 */
#include "ui/screens/FeedClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/careers/CareerItem.h"
#include "ui/screens/careers/CareersScreen.h"
#include "ui/screens/links/LinkItem.h"
#include "ui/screens/links/LinksScreen.h"
#include "ui/screens/promotions/PromotionItem.h"
#include "ui/screens/promotions/PromotionsScreen.h"

// The strings must match the class names in the layouts; changing one side alone breaks the link.
void registerFeedClasses()
{
    using platform::LayoutLibrary;
    LayoutLibrary::registerClass("PromotionsScreen", [] { return std::make_shared<PromotionsScreen>(); });
    LayoutLibrary::registerClass("PromotionItem", [] { return std::make_shared<PromotionItem>(); });
    LayoutLibrary::registerClass("CareersScreen", [] { return std::make_shared<CareersScreen>(); });
    LayoutLibrary::registerClass("CareerItem", [] { return std::make_shared<CareerItem>(); });
    LayoutLibrary::registerClass("LinksScreen", [] { return std::make_shared<LinksScreen>(); });
    LayoutLibrary::registerClass("LinkItem", [] { return std::make_shared<LinkItem>(); });
}
