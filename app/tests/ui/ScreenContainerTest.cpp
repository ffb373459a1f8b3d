// The app page: its set-up, the dispatch from module id and user type to what opens, the
// feeds marked as seen, the PIN-guarded records, and the log-out, asked for or forced by the
// server refusing the session.
#include "Globals.h"
#include "Settings.h"
#include "network/ServerAccess.h"
#include "platform/Services.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/CrewRecordQuery.h"
#include "ui/DialogBox.h"
#include "ui/MainContainer.h"
#include "ui/PinValidator.h"
#include "ui/ScreenContainer.h"
#include "ui/SoftNumpad.h"
#include "ui/screens/news/NewsScreen.h"
#include "ui/sidebar/ShellFixture.h"
#include "ui/sidebar/Sidebar.h"
#include "ui/sidebar/SidebarItem.h"

#include <filesystem>
#include <fstream>

namespace {

using State = ScreenContainer::State;
using testsupport::ToolkitStage;

// Puts the page straight on the shell's stage, without the main container, with the user type at
// "1". Tests either hand the page a sidebar event through choose() or tap the real buttons on the
// shell.
class ScreenContainerTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The empty greetings answer and the user type are in place before the page is built, so
        // whatever it asks for or reads during its set-up already finds them.
        server.answer("/KDXMobileAPI/api/greetings/getall", 200, "<response><greetings/></response>");
        Globals::isCrew = "1";
        page = std::make_shared<ScreenContainer>();
        shell->stage().addChildAt(page, 0);
    }

    // Calls the page's handler with the event of a chosen sidebar row, without opening the
    // sidebar, so a test can try ids that no stored module list holds. The event carries only a
    // raw pointer, so the local item has to outlive the call.
    void choose(int id, const std::string& name)
    {
        auto item = SidebarItem::make(id, name);
        SidebarEvent event{SidebarEvent::ITEM_SELECTED, item.get()};
        page->onSidebarItemSelect(&event);
    }

    std::shared_ptr<ScreenContainer> page;
};

TEST_F(ScreenContainerTest, SetUpLaysOutThePageAndOpensTheNews)
{
    EXPECT_EQ(shell->stage().backgroundColor(), 0xFFFFFFu);
    // The scale is the stage width divided by 415, here about 2.602.
    EXPECT_NEAR(Globals::scale, 1080.0 / 415.0, 1e-9);
    EXPECT_NEAR(page->topBar().width(), 1080, 0.01);
    EXPECT_NEAR(page->topBar().scaleY(), page->topBar().scaleX(), 1e-9);
    EXPECT_NEAR(Globals::topBarHeight, page->topBar().height(), 1e-9);
    EXPECT_GT(Globals::topBarHeight, 0);
    // The window height is what the bar leaves of the 2340 high stage, while the sidebar below
    // covers the full height. Screens start at the bar's lower edge, so their y equals the bar's
    // height.
    EXPECT_NEAR(Globals::windowHeight, 2340 - Globals::topBarHeight, 1e-9);
    EXPECT_NEAR(page->sidebar().height(), 2340, 0.01);
    EXPECT_NEAR(page->sidebar().scaleX(), page->sidebar().scaleY(), 1e-9);
    ASSERT_NE(Globals::pinValidator, nullptr);
    EXPECT_NEAR(Globals::pinValidator->width(), 1080, 0.01);
    EXPECT_EQ(page->state(), State::News);
    EXPECT_EQ(page->title(), "News And Updates");
    ASSERT_NE(page->currentScreen(), nullptr);
    EXPECT_NEAR(page->currentScreen()->y(), Globals::topBarHeight, 1e-9);
    EXPECT_NE(dynamic_cast<NewsScreen*>(page->currentScreen()), nullptr);
}

TEST_F(ScreenContainerTest, MenuButtonRebuildsAndOpensTheSidebarAndATapDispatches)
{
    // The modules are stored before the tap because the tap rebuilds the rows from them. Three
    // modules give four children here, and the one at index 2 must open Promotions, so a change to
    // this list also affects the count and the index below.
    storeModules({{0, "=modules_divider="}, {4, "Links"}, {2, "Promotions"}});
    shell->tap(page->topBar().part("hamburger"));
    shell->frames(40);
    ASSERT_FALSE(page->sidebar().hideMe);
    ASSERT_EQ(page->sidebar().sidebarItemContainer().numChildren(), 4u);
    // The cast is to a reference, so a child that is not a SidebarItem throws and fails the test
    // at this point.
    shell->tap(dynamic_cast<SidebarItem&>(*page->sidebar().sidebarItemContainer().childAt(2)).tapArea());
    EXPECT_EQ(page->state(), State::Promotions);
    EXPECT_EQ(page->title(), "Promotions");
    EXPECT_TRUE(page->sidebar().hideMe);
}

// One row of the table: the first three fields are the input, the others what must be seen
// afterwards. The name has a second use, as the expected dialog title where the message is the
// coming-soon text.
struct Dispatch {
    int id;
    const char* isCrew;
    const char* name;
    State state;          // News: the state of the start, unchanged
    const char* title;    // the top bar's title afterwards
    const char* message;  // the dialog's message, "" for none
    const char* pinText;  // the PIN prompt's label when it opened, "" for none
};

class ScreenContainerDispatch : public ScreenContainerTest, public ::testing::WithParamInterface<Dispatch> {};

// Differs from the module's name by its capital A. The rows for ids 1 and 21 expect "News and
// Updates", which shows that the title is set again even though the state stays the same.
constexpr const char* start = "News And Updates";
constexpr const char* soon = "Feature coming soon";

// The outcome depends on id and user type together: id 6 asks for the payslip PIN for type "1" but
// is announced as coming soon for "2", and id 26 does the reverse. The title can differ from the
// module's name, as for id 12. Ids 31 and 35 are kept out because they open the browser, and this
// test demands that nothing was opened.
const Dispatch dispatches[] = {
    {1, "1", "News and Updates", State::News, "News and Updates", "", ""},
    {21, "2", "News and Updates", State::News, "News and Updates", "", ""},
    {4, "1", "Links", State::Links, "Links", "", ""},
    {24, "2", "Links", State::Links, "Links", "", ""},
    // The messenger waits for its contact refresh (the messenger's own tests follow it there).
    {3, "1", "Messenger", State::News, start, "", ""},
    {23, "2", "Messenger", State::News, start, "", ""},
    {2, "1", "Promotions", State::Promotions, "Promotions", "", ""},
    {22, "2", "Promotions", State::Promotions, "Promotions", "", ""},
    {-1, "2", "Careers", State::Careers, "Careers", "", ""},
    {6, "1", "Payslip", State::News, start, "", CrewRecordQuery::payslipPinText},
    {6, "2", "Payslip", State::News, start, soon, ""},
    {26, "2", "Allotment Info", State::News, start, "", CrewRecordQuery::allotmentPinText},
    {26, "1", "Allotment Info", State::News, start, soon, ""},
    // The record queries show their dialog once the server has answered.
    {10, "1", "PDOS", State::News, start, "", ""},
    {9, "1", "PEME", State::News, start, "", ""},
    {8, "2", "Final Briefing", State::News, start, "", ""},
    {11, "1", "Joining Info", State::News, start, "", ""},
    {14, "1", "Document Checklist", State::DocumentChecklist, "Document Checklist", "", ""},
    {13, "1", "US Visa Schedule", State::USVisa, "US Visa Schedule", "", ""},
    {18, "1", "Mobile Reload", State::MobileReload, "Mobile Reload", "", ""},
    {27, "2", "Mobile Reload", State::MobileReload, "Mobile Reload", "", ""},
    {12, "1", "Load History", State::MonthlyTransactions, "Monthly Load Transactions", "", ""},
    {15, "1", "Travel Info", State::TravelInfo, "Travel Info", "", ""},
    {17, "1", "Mercavo Shop", State::Shopping, "Mercavo Shop", "", ""},
    {25, "2", "Mercavo Shop", State::Shopping, "Mercavo Shop", "", ""},
    {30, "1", "Help", State::Help, "Help", "", ""},
    {34, "2", "Help", State::Help, "Help", "", ""},
    {33, "1", "Log Out", State::News, start, ScreenContainer::logOutQuestion, ""},
    {36, "2", "Log Out", State::News, start, ScreenContainer::logOutQuestion, ""},
    {7, "1", "Subscriptions", State::Subscriptions, "Subscriptions", "", ""},
    {5, "1", "Old Module", State::News, start, soon, ""},
    {16, "1", "Old Module", State::News, start, soon, ""},
    {19, "1", "Old Module", State::News, start, soon, ""},
    {20, "2", "Old Module", State::News, start, soon, ""},
    {28, "2", "Old Module", State::News, start, soon, ""},
    {29, "2", "Old Module", State::News, start, soon, ""},
    {0, "1", "Unnamed", State::News, start, soon, ""},
};

TEST_P(ScreenContainerDispatch, OpensWhatTheTableSays)
{
    const Dispatch& d = GetParam();
    // The page was built with type "1", so the rows of ids 6 and 26 for type "2" pass only if the
    // type is read when the item is chosen.
    Globals::isCrew = d.isCrew;
    platform::Element* before = page->currentScreen();
    choose(d.id, d.name);
    EXPECT_EQ(page->state(), d.state);
    EXPECT_EQ(page->title(), d.title);
    EXPECT_EQ(dialogMessage(), d.message);
    // Made a std::string so that the texts are compared and not two addresses.
    if (std::string(d.message) == soon) {
        EXPECT_EQ(dialogTitle(), d.name);
    }
    // An empty label means no prompt, so the prompt has to be visible for exactly those rows that
    // give a label.
    EXPECT_EQ(Globals::pinValidator->visible(), *d.pinText != '\0');
    if (*d.pinText) {
        EXPECT_EQ(Globals::pinValidator->label().text(), d.pinText);
    }
    if (d.state == State::News) {
        EXPECT_EQ(page->currentScreen(), before);  // the state already shown is kept, screen and all
    } else {
        ASSERT_NE(page->currentScreen(), nullptr);
        EXPECT_NEAR(page->currentScreen()->y(), Globals::topBarHeight, 1e-9);
    }
    EXPECT_TRUE(browser->opened().empty());
}

INSTANTIATE_TEST_SUITE_P(ModuleIds, ScreenContainerDispatch, ::testing::ValuesIn(dispatches),
                         [](const ::testing::TestParamInfo<Dispatch>& param) {
                             // GoogleTest does not accept a minus sign in a test name, so id -1
                             // with type "2" becomes minus1_user2. The type is part of the name
                             // because ids 6 and 26 both occur twice and names must be unique.
                             const int id = param.param.id;
                             return (id < 0 ? "minus" + std::to_string(-id) : "id" + std::to_string(id)) + "_user" +
                                    param.param.isCrew;
                         });

TEST_F(ScreenContainerTest, PrivacyPolicyOpensInTheBrowserAndLeavesThePage)
{
    // Neither choice changes the page's state, yet both must open the address: two choices, two
    // entries.
    for (int id : {31, 35}) choose(id, "Privacy Policy");
    EXPECT_EQ(browser->opened(),
              (std::vector<std::string>{Settings::privacyPolicyUrl(), Settings::privacyPolicyUrl()}));
    EXPECT_TRUE(Settings::privacyPolicyUrl().ends_with("/page/privacy-policy"));
    EXPECT_EQ(page->state(), State::News);
    EXPECT_EQ(page->title(), "News And Updates");
}

TEST_F(ScreenContainerTest, ChoosingTheShownModuleKeepsItsScreenAndStoresTheLatestAgain)
{
    choose(1, "News and Updates");
    platform::Element* news = page->currentScreen();
    // Equal raw pointers could also mean a new screen at a reused address. The weak pointer shows
    // that the first object itself is still alive, and at the end of the test that it has been
    // destroyed.
    const std::weak_ptr<platform::Element> newsAlive = news->weak_from_this();
    EXPECT_EQ(Globals::readFile("latest_news", true, "none"), "none");  // no check yet: nothing stored
    Globals::vars["latest_news"] = std::string("57");
    choose(1, "Latest News");
    EXPECT_EQ(page->currentScreen(), news);
    EXPECT_FALSE(newsAlive.expired());
    EXPECT_EQ(page->title(), "Latest News");
    EXPECT_EQ(Globals::readFile("latest_news"), "57");
    // Overwrites the stored number, so the 57 read next can only come from choosing id 21 and is
    // not left over from id 1.
    Globals::saveFile("latest_news", "3");
    choose(21, "News and Updates");
    EXPECT_EQ(Globals::readFile("latest_news"), "57");
    Globals::vars["latest_promotion"] = std::string("6");
    Globals::vars["latest_career"] = std::string("2");
    choose(2, "Promotions");
    choose(-1, "Careers");
    EXPECT_EQ(Globals::readFile("latest_promotion"), "6");
    EXPECT_EQ(Globals::readFile("latest_career"), "2");
    EXPECT_TRUE(newsAlive.expired());
    EXPECT_EQ(page->state(), State::Careers);
}

TEST_F(ScreenContainerTest, PayslipQueryRunsOnlyAfterTheServerAcceptsThePin)
{
    const std::string payroll = "/QuorlinVRDSWebAPI/API/MobileApp/GetPayrollInfo";
    // Both answers are ready from the start, so a payroll count of 0 means that the query was held
    // back, not that it failed.
    server.answer("/QuorlinVRDSWebAPI/API/MobileApp/GetValidatePIN", 200,
                  "<response><response>true</response></response>");
    server.answer(payroll, 200, "<PayrollInfo><PayrollDate>May 2025</PayrollDate></PayrollInfo>");
    choose(6, "Payslip");
    ASSERT_TRUE(Globals::pinValidator->visible());
    EXPECT_FALSE(dialog->isActive());
    // Waiting before counting gives a query sent too early the time to arrive; without the wait, a
    // count of 0 would prove little.
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(payroll), 0);
    // The prepared answer accepts whatever is typed, so the test is about the order of prompt, PIN
    // check and query, not about the digits.
    Globals::pinValidator->field().setText("4826");
    Globals::pinValidator->confirm();
    ASSERT_TRUE(waitForRequests());
    EXPECT_FALSE(Globals::pinValidator->visible());
    EXPECT_EQ(server.count(payroll), 1);
    // The month is taken from PayrollDate in the answer, so the title shows that the answer was
    // read and not merely requested.
    EXPECT_EQ(dialog->shownTitle(), "Payslip for May 2025");
}

// Log-out runs through the main container, as in the app.
class LogOutTest : public testsupport::ShellFixture {
protected:
    // Fills what a log-out has to empty, and adds a few things it has to leave alone: the cached
    // payslip, the settings file and a folder among the pictures. The checks would pass on an
    // empty store, so each of these must exist beforehand.
    void SetUp() override
    {
        ShellFixture::SetUp();
        server.answer("/KDXMobileAPI/api/greetings/getall", 200, "<response><greetings/></response>");
        main = std::make_shared<MainContainer>();
        shell->stage().addChildAt(main, 0);
        main->showAppPage();
        storeModules({{1, "News and Updates"}, {33, "Log Out"}});
        // Gives a row to four of the five tables that the checks count; module_list is not among
        // them.
        for (const char* sql :
             {"INSERT INTO user_info (control_id, phone_number, user_type, subscribed, session_token) "
              "VALUES ('10021', '0917', '1', '0', 'tok')",
              "INSERT INTO messages (receiver_cid, sender_cid, message, read) VALUES ('10021', '20031', 'hi', 0)",
              "INSERT INTO contact_list (control_id, name) VALUES ('20031', 'MARIA')",
              "INSERT INTO read_greetings (ID) VALUES (2)"})
            Globals::executeSQL(sql);
        Globals::saveFile("cache/payslip", "<response/>");
        const std::string root = platform::services().storage->root();
        // By name the folder falls between a.jpg and c.jpg, so a clean-up that goes in name order
        // and gives up at the folder would leave c.jpg and z.jpg behind.
        std::filesystem::create_directories(root + "/cache/images/b-folder");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before a test starts.
        for (const char* name : {"a.jpg", "c.jpg", "z.jpg"}) std::ofstream(root + "/cache/images/" + name) << "jpeg";
        std::ofstream(root + "/settings.ini") << "";
        Globals::session_token = "tok";
    }
    // COUNT(*) returns one row even for an empty table, so there is a first row to read and an
    // empty table gives 0.
    static int rows(const char* table)
    {
        return std::stoi(Globals::executeSQL(std::string("SELECT COUNT(*) AS n FROM ") + table)[0]["n"]);
    }
    // Opens the question and leaves it unanswered, which the refused-session test needs. A failed
    // ASSERT here ends only this helper, not the test that called it.
    void ask()
    {
        auto item = SidebarItem::make(33, "Log Out");
        SidebarEvent event{SidebarEvent::ITEM_SELECTED, item.get()};
        main->screenContainer()->onSidebarItemSelect(&event);
        ASSERT_EQ(dialogMessage(), ScreenContainer::logOutQuestion);
        shell->frames(5);
    }
    // The button is named by its part in the dialog: btn2Option1 is yes, btn2Option2 is no.
    void askAndAnswer(const char* button)
    {
        ask();
        shell->tap(dialog->part(button));
    }
    // Shared by the log-out the user asks for and the one the server forces, which holds both to
    // the same result. The page must be gone, not just hidden, and of the cache only the pictures
    // are deleted.
    void expectUserForgotten()
    {
        EXPECT_EQ(main->page(), MainContainer::Page::Login);
        EXPECT_EQ(main->screenContainer(), nullptr);
        for (const char* table : {"module_list", "user_info", "messages", "contact_list", "read_greetings"})
            EXPECT_EQ(rows(table), 0) << table;
        EXPECT_EQ(platform::services().storage->list("cache/images/"), std::vector<std::string>{"b-folder"});
        EXPECT_EQ(Globals::readFile("cache/payslip"), "<response/>");
        EXPECT_TRUE(platform::services().storage->exists("settings.ini"));
        EXPECT_EQ(Globals::session_token, "");
    }

    std::shared_ptr<MainContainer> main;
};

TEST_F(LogOutTest, YesEmptiesTheUsersTablesAndEveryPictureEvenPastOneThatCannotBeDeleted)
{
    askAndAnswer("btn2Option1");
    expectUserForgotten();
}

// Two refusals arrive together while the log-out question is open: one log-out, neither
// request's own handling, the question put away and the reason shown in its place.
TEST_F(LogOutTest, ARefusedSessionLogsOutAsYesDoesAndSaysWhy)
{
    const std::string refusing = "/QuorlinVRDSWebAPI/API/MobileApp/GetPayrollInfo";
    server.answer(refusing, 401, "Please sign in again.");
    // The numpad is tied to the PIN field before the log-out, to check that it closes when the
    // field disappears with the page.
    auto numpad = platform::LayoutLibrary::instance().create<SoftNumpad>("SoftNumpad");
    shell->stage().addChild(numpad);
    numpad->attachTo(Globals::pinValidator->field());
    ask();
    // Counts calls of the success and the failure handler alike. The handlers hold it by
    // reference, so the requests have to finish within this test.
    int handled = 0;
    for (int i = 0; i < 2; ++i)
        Globals::httpGet(
            Globals::VRDSAPIURL + "GetPayrollInfo", [&](const std::string&) { ++handled; },
            [&](const std::string&) { ++handled; }, "", {}, true);
    ASSERT_TRUE(waitForRequests());
    // Both requests were sent while the token was still set; the log-out empties it only
    // afterwards.
    EXPECT_EQ(server.authorization(refusing), "Bearer tok");
    EXPECT_EQ(handled, 0);
    expectUserForgotten();
    EXPECT_FALSE(numpad->isActive()) << "the PIN field it typed into is gone";
    EXPECT_EQ(dialogMessage(), ServerAccess::sessionEndedMessage);
    shell->frames(5);
    shell->tap(dialog->part("btnOk"));
    EXPECT_FALSE(dialog->isActive());
    EXPECT_EQ(main->page(), MainContainer::Page::Login);
}

TEST_F(LogOutTest, NoLeavesEverythingAsItWas)
{
    askAndAnswer("btn2Option2");
    EXPECT_EQ(main->page(), MainContainer::Page::App);
    EXPECT_EQ(Globals::session_token, "tok");
    for (const char* table : {"module_list", "user_info", "messages", "contact_list", "read_greetings"})
        EXPECT_GT(rows(table), 0) << table;
    // The four entries are the three pictures and the folder.
    EXPECT_EQ(platform::services().storage->list("cache/images/").size(), 4u);
}

}  // namespace
