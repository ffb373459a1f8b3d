/*
 * Ties layout names to factories in LayoutLibrary for the Mercavo and help classes. Each factory
 * call makes a new object under shared ownership, and its parts are looked up later, in built().
 */
#include "ui/screens/ShopHelpClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/help/HelpItem.h"
#include "ui/screens/help/HelpScreen.h"
#include "ui/screens/mercavo/MercavoItem.h"
#include "ui/screens/mercavo/MercavoScreen.h"
#include "ui/screens/mercavo/MercavoTabItem.h"

void registerShopHelpClasses()
{
    using platform::LayoutLibrary;
    LayoutLibrary::registerClass("MercavoScreen", [] { return std::make_shared<MercavoScreen>(); });
    LayoutLibrary::registerClass("MercavoTabItem", [] { return std::make_shared<MercavoTabItem>(); });
    LayoutLibrary::registerClass("MercavoItem", [] { return std::make_shared<MercavoItem>(); });
    // HelpScreen takes weak_from_this for its request callbacks, so it has to be owned by a
    // shared_ptr, as make_shared provides.
    LayoutLibrary::registerClass("HelpScreen", [] { return std::make_shared<HelpScreen>(); });
    LayoutLibrary::registerClass("HelpItem", [] { return std::make_shared<HelpItem>(); });
}
