// Messages not sent yet when the session ends: the log-out asks first and says how many; a
// session the server ends keeps them for the same person's next sign-in, and another person's
// sign-in drops them.
#include "Globals.h"
#include "LoginFields.h"
#include "SimValidator.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/MainContainer.h"
#include "ui/ScreenContainer.h"
#include "ui/screens/login/LoginScreen.h"
#include "ui/sidebar/ShellFixture.h"
#include "ui/sidebar/SidebarEvent.h"
#include "ui/sidebar/SidebarItem.h"

namespace {

using V = std::vector<std::string>;

// Starts each test on the app page with four rows in the messages table. A test then ends the
// session, by the log-out question or by endSession(), and reads through messages() which rows are
// left.
class UnsentMessagesTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        server.answer("/KDXMobileAPI/api/greetings/getall", 200, "<response><greetings/></response>");
        server.answer("/KDXMobileAPI/api/modules/getmodules", 200,
                      "<Modules><module><id>1</id><mobile_app_module>News</mobile_app_module></module></Modules>");
        // The seeded rows name this ID as sender of three messages and receiver of the fourth, so
        // it decides which rows are the user's own.
        Globals::controlID = "10021";
        main = std::make_shared<MainContainer>();
        shell->stage().addChildAt(main, 0);
        main->showAppPage();
        // Two of the user's messages wait (one refused), one went, one came in.
        for (const char* sql :
             {"INSERT INTO messages (sender_cid, receiver_cid, message) VALUES ('10021', '20031', 'waiting')",
              "INSERT INTO messages (sender_cid, receiver_cid, message, not_sent) VALUES ('10021', '0', 'refused', 1)",
              "INSERT INTO messages (sender_cid, receiver_cid, message, datetime_uploaded) "
              "VALUES ('10021', '20031', 'went', DATETIME('now'))",
              "INSERT INTO messages (sender_cid, receiver_cid, message, datetime_uploaded, read) "
              "VALUES ('20031', '10021', 'came', DATETIME('now'), 0)"})
            Globals::executeSQL(sql);
    }
    void TearDown() override
    {
        // The base tears down while main is still held; the container is let go only afterwards.
        ShellFixture::TearDown();
        main.reset();
    }

    void askToLogOut()
    {
        auto item = SidebarItem::make(33, "Log Out");
        // The event carries a bare pointer, so item has to live until the handler has returned.
        SidebarEvent event{SidebarEvent::ITEM_SELECTED, item.get()};
        main->screenContainer()->onSidebarItemSelect(&event);
        shell->frames(5);
    }
    // Signs in in two steps, password and then SIM code. The typed user name is the same for
    // everyone; the ID in the first scripted answer decides who comes in.
    void signInAs(const std::string& controlID)
    {
        server.answer("/QuorlinVRDSWebAPI/API/MobileApp/GetUsernamePassword", 200,
                      "<Login><ID>" + controlID + "</ID><MobileNo>0917</MobileNo><isCrew>1</isCrew></Login>");
        server.answer("/QuorlinVRDSWebAPI/API/MobileApp/GetValidateSimCardWithCode", 200,
                      "<SimValidation><response>VALID</response><session_token>tok2</session_token></SimValidation>");
        server.answer("/KDXMobileAPI/API/system/getPrivacyPolicy", 200, "<PrivacyPolicy><content/></PrivacyPolicy>");
        LoginScreen& login = *main->loginScreen();
        login.fields().username().setText("someone");
        login.fields().password().setText("secret");
        login.onSignin();
        // The answer to the password step has to be in before the code is entered and confirmed.
        ASSERT_TRUE(waitForRequests());
        login.simValidator().codeField().setText("12345");
        login.onValidateConfirm();
        ASSERT_TRUE(waitForRequests());
        ASSERT_EQ(main->page(), MainContainer::Page::App);
    }
    // Gives the texts in ID order and leaves out rows sent by '100', so the expected lists need to
    // name only the seeded messages.
    static V messages()
    {
        V out;
        for (const SqlRow& row :
             Globals::executeSQL("SELECT message FROM messages WHERE sender_cid <> '100' ORDER BY ID"))
            out.push_back(row["message"]);
        return out;
    }

    std::shared_ptr<MainContainer> main;
};

TEST_F(UnsentMessagesTest, TheLogOutQuestionCountsTheUnsentMessagesAndNoKeepsThem)
{
    EXPECT_EQ(ScreenContainer::logOutQuestionFor(1), "1 message has not been sent yet. Log out anyway?");
    askToLogOut();
    // "waiting" and "refused" have no upload time and make two. "went" has one, and "came" is from
    // someone else.
    EXPECT_EQ(dialogMessage(), "2 messages have not been sent yet. Log out anyway?");
    shell->tap(dialog->part("btn2Option2"));
    EXPECT_EQ(main->page(), MainContainer::Page::App);
    EXPECT_EQ(messages(), (V{"waiting", "refused", "went", "came"}));

    // The No left everything in place, so the question can be asked again. The Yes then empties
    // the list, received message included.
    askToLogOut();
    shell->tap(dialog->part("btn2Option1"));
    EXPECT_EQ(main->page(), MainContainer::Page::Login);
    EXPECT_TRUE(messages().empty());
}

TEST_F(UnsentMessagesTest, WithNothingUnsentTheUsualQuestionIsAsked)
{
    // The refused row keeps not_sent = 1 but now has an upload time, and that alone takes it out
    // of the count.
    Globals::executeSQL("UPDATE messages SET datetime_uploaded = DATETIME('now')");
    askToLogOut();
    EXPECT_EQ(dialogMessage(), ScreenContainer::logOutQuestion);
}

// The rows kept for the person whose session ended wait for that person alone.
TEST_F(UnsentMessagesTest, ASessionTheServerEndsKeepsTheUnsentForTheSamePersonOnly)
{
    // The order matters: 10021 signs in first and leaves both rows in place, which the round for
    // 10022 then needs in order to show them dropped.
    for (const char* who : {"10021", "10022"}) {
        SCOPED_TRACE(who);
        Globals::controlID = "10021";
        if (main->page() != MainContainer::Page::App) main->showAppPage();
        main->endSession();
        EXPECT_EQ(main->page(), MainContainer::Page::Login);
        // The sent and the received message go when the session ends, before anyone signs in
        // again.
        EXPECT_EQ(messages(), (V{"waiting", "refused"}));
        shell->frames(1);
        shell->tap(dialog->part("btnOk"));
        signInAs(who);
        // The std::string makes this a comparison of characters; two const char* would compare
        // addresses.
        const V kept = std::string(who) == "10021" ? V{"waiting", "refused"} : V{};
        EXPECT_EQ(messages(), kept);
    }
}

}  // namespace
