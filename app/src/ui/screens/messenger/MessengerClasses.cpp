/*
 * Gives the layout library a factory for each of four messenger symbols, keyed by name. The string
 * "MessengerScreen" has to stay equal to MessengerScreen::layoutName, the name under which the
 * screen's make() asks the library for an instance.
 */
#include "ui/screens/messenger/MessengerClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/messenger/ChatThread.h"
#include "ui/screens/messenger/ContactItem.h"
#include "ui/screens/messenger/Message.h"
#include "ui/screens/messenger/MessengerScreen.h"

void registerMessengerClasses()
{
    using platform::LayoutLibrary;
    LayoutLibrary::registerClass("MessengerScreen", [] { return std::make_shared<MessengerScreen>(); });
    LayoutLibrary::registerClass("ContactItem", [] { return std::make_shared<ContactItem>(); });
    LayoutLibrary::registerClass("ChatThread", [] { return std::make_shared<ChatThread>(); });
    LayoutLibrary::registerClass("Message", [] { return std::make_shared<Message>(); });
}
