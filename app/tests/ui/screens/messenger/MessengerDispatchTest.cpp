// Choosing the Messenger module refreshes the contacts first and opens the messenger when the
// refresh ends, whether it succeeded or not.
#include "Globals.h"
#include "ui/ScreenContainer.h"
#include "ui/sidebar/ShellFixture.h"
#include "ui/sidebar/SidebarEvent.h"
#include "ui/sidebar/SidebarItem.h"

namespace {

using State = ScreenContainer::State;

// The parameter is the HTTP status of the contacts answer. The messenger has to open for 200 and
// for 500 alike.
class MessengerDispatchTest : public testsupport::ShellFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MessengerDispatchTest, ContactsAreRefreshedBeforeTheMessengerOpens)
{
    server.answer("/KDXMobileAPI/api/greetings/getall", 200, "<response><greetings/></response>");
    server.answer("/QuorlinVRDSWebAPI/API/MobileApp/GetCrewAllotteeInfo", GetParam(),
                  "<Info><Person><Relation>WIFE</Relation><KinControlID>20031</KinControlID>"
                  "<FullName>MARIA</FullName></Person></Info>");
    Globals::isCrew = "1";
    Globals::controlID = "10021";
    auto page = std::make_shared<ScreenContainer>();
    shell->stage().addChildAt(page, 0);
    auto item = SidebarItem::make(3, "Messenger");
    SidebarEvent event{SidebarEvent::ITEM_SELECTED, item.get()};
    // The event holds a bare pointer to the item, so the shared pointer above must stay alive
    // during this call.
    page->onSidebarItemSelect(&event);
    // Choosing the module only starts the refresh. The page changes once the request has ended, so
    // News is still the state here.
    EXPECT_EQ(page->state(), State::News);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(page->state(), State::Messenger);
    EXPECT_EQ(page->title(), "Messenger");
    EXPECT_EQ(server.count("/QuorlinVRDSWebAPI/API/MobileApp/GetCrewAllotteeInfo"), 1);
    // The table starts empty: a good answer stores MARIA and gives 1, while the 500 stores nothing
    // and gives 0.
    EXPECT_EQ(Globals::executeSQL("SELECT COUNT(*) AS n FROM contact_list").front()["n"],
              GetParam() == 200 ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(RefreshOutcome, MessengerDispatchTest, ::testing::Values(200, 500));

}  // namespace
