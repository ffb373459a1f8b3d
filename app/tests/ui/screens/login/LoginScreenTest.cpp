// Sign-in against a scripted server on loopback: the field checks, every answer of the login,
// code and policy requests, resend, the entry step and what it stores (the session token only
// for a remembered user), and session restore.
#include "Globals.h"
#include "LoginFields.h"
#include "Settings.h"
#include "SimValidator.h"
#include "network/ServerAccess.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/MainContainer.h"
#include "ui/screens/login/LoginScreen.h"
#include "ui/sidebar/ShellFixture.h"

#include <string>
#include <vector>

namespace {

// A bare path counts requests with whatever query follows it, while a path with a query appended
// counts just the requests carrying those parameters. The tests rely on both forms of
// server.count.
const std::string loginPath = "/QuorlinVRDSWebAPI/API/MobileApp/GetUsernamePassword";
const std::string codePath = "/QuorlinVRDSWebAPI/API/MobileApp/GetValidateSimCardWithCode";
const std::string resendPath = "/QuorlinVRDSWebAPI/API/MobileApp/MobileAppResendCode";
const std::string policyPath = "/KDXMobileAPI/API/system/getPrivacyPolicy";
const std::string modulesPath = "/KDXMobileAPI/api/modules/getmodules";

// Several tests assert values taken from this answer: the ID 10021, the number in the request
// queries, its last four digits 4567 in the code label, and both codes in the stored user row.
// Changing one here means changing those expectations too.
const std::string crewLogin =
    "<Login><ID>10021</ID><MobileNo>09171234567</MobileNo><isCrew>1</isCrew><FullName>JUAN</FullName>"
    "<statusCode>ONBOARD</statusCode><fleetCode>FLT-ASIA1</fleetCode></Login>";
// The code answer, the rows inserted for a restore and the expected header share this one value,
// so comparing them shows that the token travelled unchanged.
const std::string token = "3f9a0c4e7b2d18e6a5c3f0d9b8e7a6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9";
// This and validCode are built from token, so they must stay below it: globals of one source file
// are initialised in the order they are defined.
const std::string bearer = "Bearer " + token;
const std::string validCode =
    "<SimValidation><response>VALID</response><session_token>" + token + "</session_token></SimValidation>";
const std::string modules = "<Modules><module><id>1</id><mobile_app_module>News</mobile_app_module></module></Modules>";

// Drives the real login screen inside a main container. The usual order is start(), signIn(),
// confirmCode() and acceptPolicy(), where each helper returns once the requests it caused are
// answered and the next can rely on the state it left. Tests stop partway through the chain or
// script another answer to reach a failure.
class LoginScreenTest : public testsupport::ShellFixture {
protected:
    // The defaults describe a sign-in that succeeds, with a policy that has text and therefore
    // asks for agreement. The login path gets no answer here, as signIn() sets it. A test changes
    // a step by scripting the same path again after this has run.
    void SetUp() override
    {
        ShellFixture::SetUp();
        server.answer(modulesPath, 200, modules);
        // The tags inside the content are escaped, so an XML parser delivers them as the text of
        // the element and not as child elements.
        server.answer(policyPath, 200,
                      "<PrivacyPolicy><content>&lt;p&gt;We keep your data safe.&lt;/p&gt;</content></PrivacyPolicy>");
        server.answer(codePath, 200, validCode);
    }

    // The main container shows its login page, whose screen runs init when it is added; a
    // later start shows the page anew, as log-out does. The container lives as long as the
    // stage: it listens to the stage, as in the app, where it is never replaced.
    void start()
    {
        // A second start() within a test keeps the container, the database and the scripted
        // answers and renews only the login page. This is how the tests imitate the next launch or
        // the next user on the same phone.
        if (main) {
            main->showLoginPage();
        } else {
            main = std::make_shared<MainContainer>();
            shell->stage().addChildAt(main, 0);
        }
        shell->frames(1);
    }
    // The base is torn down while main still holds the container, which must not go before the
    // stage it listens to. The reset leaves main null, so that the next start() builds a new
    // container.
    void TearDown() override
    {
        ShellFixture::TearDown();
        main.reset();
    }
    // A fresh stage, database and main container for one case of a table.
    void restartApp()
    {
        // Calling the two hooks by hand keeps them paired, because the framework has already run
        // SetUp and will run TearDown at the end. SetUp scripts the module, policy and code
        // answers again, so a case must set its own answers after this call.
        TearDown();
        SetUp();
    }
    // These look the parts up on each call instead of keeping a reference, since start() may put a
    // new login page in place of the one seen before.
    LoginScreen& login() const { return *main->loginScreen(); }
    LoginFields& fields() const { return login().fields(); }
    SimValidator& panel() const { return login().simValidator(); }

    // The click comes first as it would for a user: the press clears a placeholder, and setText
    // then supplies the whole content.
    void type(platform::TextField& field, const std::string& text)
    {
        shell->press(field);
        shell->release(ToolkitStage::centreOf(field));
        field.setText(text);
    }
    // Needs start() first. With an accepted answer the code panel is open on return; with another
    // answer the dialog holds the reason.
    void signIn(const std::string& answer = crewLogin)
    {
        server.answer(loginPath, 200, answer);
        type(fields().username(), "juan.delacruz");
        type(fields().password(), "Seafarer#2024");
        login().onSignin();
        waitForRequests();
    }
    // The wait also covers the requests that follow an accepted code. Afterwards there is an error
    // message, the agreement dialog or, when the policy is empty, already the app page.
    void confirmCode()
    {
        panel().codeField().setText("12345");
        login().onValidateConfirm();
        waitForRequests();
    }
    // A failed ASSERT in a helper returns from the helper alone and the calling test goes on, so
    // callers check onAppPage() themselves afterwards.
    void acceptPolicy()
    {
        ASSERT_EQ(dialog->currentLook(), DialogBox::Agreement);
        // The dialog takes no presses until a frame has passed, and that holds for the check box
        // as well as for the buttons.
        shell->frames(1);
        shell->tap(dialog->part("msgContainer3/checkBox"));  // the cover keeps Accept away until ticked
        pressInDialog("msgContainer3/btnHolder/btnOption1");
        waitForRequests();
    }
    bool onAppPage() const { return main->page() == MainContainer::Page::App; }
    // The dialog shows (and so takes presses) from the next frame.
    void pressInDialog(const char* part)
    {
        shell->frames(1);
        shell->press(dialog->part(part));
        shell->frames(1);
    }
    // Does nothing when no dialog is open, so a table loop can call it after a successful case as
    // well as after a refused one.
    void closeDialog()
    {
        if (dialog->isActive()) pressInDialog("btnOk");
    }

    using ToolkitStage = testsupport::ToolkitStage;
    // Null before the first start() and after TearDown(), which is how start() tells a new app
    // from a page shown again.
    std::shared_ptr<MainContainer> main;
};

// The local check compares the fields with their placeholder texts and looks at the username
// first, so "Username" with "Password" gets the username message. Emptied fields differ from the
// placeholders and go to the server as empty parameters.
TEST_F(LoginScreenTest, PlaceholdersAreRefusedLocallyAndEmptiedFieldsAreSent)
{
    start();
    struct Case {
        const char* username;
        const char* password;
        const char* message;  // "" when the login request goes out
    };
    const Case cases[] = {
        {"Username", "secret", "Please enter your username"},
        {"Username", "Password", "Please enter your username"},
        {"juan", "Password", "Please enter your password"},
        {"", "", ""},
    };
    // Only the last case gets this far. The answer has no children and so counts as a refused
    // login, whose message closeDialog() clears away.
    server.answer(loginPath, 200, "<Login/>");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.username) + " / " + c.password);
        fields().username().setText(c.username);
        fields().password().setText(c.password);
        // The loop does not restart the app, so requests of earlier cases stay counted and each
        // case compares with its own starting value.
        const int before = server.count(loginPath);
        login().onSignin();
        waitForRequests();
        if (*c.message) {
            EXPECT_EQ(dialogMessage(), c.message);
            EXPECT_EQ(dialogTitle(), "Sign in");
            EXPECT_EQ(server.count(loginPath), before);
        } else {
            EXPECT_EQ(server.count(loginPath), before + 1);
            EXPECT_EQ(server.requests().back(), loginPath + "?Username=&Password=");
        }
        closeDialog();
    }
}

TEST_F(LoginScreenTest, PressingAFieldClearsOnlyItsPlaceholder)
{
    start();
    EXPECT_EQ(fields().username().text(), "Username");
    EXPECT_EQ(fields().password().text(), "Password");
    EXPECT_TRUE(fields().password().displayAsPassword()) << "masked from the start";
    shell->press(fields().username());
    shell->press(fields().password());
    EXPECT_EQ(fields().username().text(), "");
    EXPECT_EQ(fields().password().text(), "");
    // One letter more than the placeholder must survive the press, which shows that the whole text
    // is compared and not just its beginning.
    fields().username().setText("Usernames");
    shell->press(fields().username());
    EXPECT_EQ(fields().username().text(), "Usernames");
}

TEST_F(LoginScreenTest, LoginAnswersOpenTheCodePanelOrSayWhy)
{
    // Cases that expect a refusal leave out the last three strings, which are then empty and are
    // not looked at.
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string message;  // "" when the code panel opens
        std::string isCrew, statusCode, fleetCode;
    };
    // Type 0 is kept as 2, and missing codes become empty. An element without children and the
    // plain text "false" both mean wrong details, while an element that breaks off is reported as
    // a general failure. For a failed status the server's text follows the fixed message with no
    // space between, as "connectionDown" shows.
    const Case cases[] = {
        {"crew", 200, crewLogin, "", "1", "ONBOARD", "FLT-ASIA1"},
        {"type 0 without codes", 200, "<Login><ID>20031</ID><MobileNo>09281234567</MobileNo><isCrew>0</isCrew></Login>",
         "", "2", "", ""},
        {"no children", 200, "<Login></Login>", "Invalid log in details, please try again."},
        {"plain text", 200, "false", "Invalid log in details, please try again."},
        {"unreadable", 200, "<Login><ID>1", "Unable to log in. Please try again later."},
        {"failed with text", 503, "Down for maintenance",
         "Cannot connect to Corvalen servers. Please check your internet connectionDown for maintenance"},
        {"failed without text", 500, "", "Cannot connect to Corvalen servers. Please check your internet connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case has no codes in its answer, so this marker would remain if the login
        // only assigned the codes it received.
        Globals::status_code = Globals::fleet_code = "stale";
        // The first two cases open the code panel. Showing the page anew hides it again, without
        // which the refused cases would find it still visible.
        start();
        server.answer(loginPath, c.status, c.body);
        type(fields().username(), "juan.delacruz");
        type(fields().password(), "pa ss&word");
        login().onSignin();
        waitForRequests();
        // The space must arrive as %20 and the ampersand as %26. A bare ampersand would end the
        // parameter, and the server would read the password as "pa ss".
        EXPECT_EQ(server.requests().back(), loginPath + "?Username=juan.delacruz&Password=pa%20ss%26word");
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(panel().visible(), c.message.empty());
        if (c.message.empty()) {
            EXPECT_EQ(Globals::isCrew, c.isCrew);
            EXPECT_EQ(Globals::status_code, c.statusCode);
            EXPECT_EQ(Globals::fleet_code, c.fleetCode);
            EXPECT_EQ(panel().codeField().text(), "") << "opens with an empty code field";
        }
        closeDialog();
    }
}

// The part before the digits is fixed text. A number with fewer than four digits is shown whole,
// so 123 becomes 09xx-xxx-123.
TEST_F(LoginScreenTest, CodeLabelShowsOnlyTheLastFourDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"09171234567", "A 5-digit code has been sent to 09xx-xxx-4567. Please enter the code below:"},
        {"123", "A 5-digit code has been sent to 09xx-xxx-123. Please enter the code below:"},
    };
    for (const auto& [phone, label] : cases) EXPECT_EQ(SimValidator::labelFor(phone), label);
    start();
    signIn();
    // The first case has to use the phone number of crewLogin, because that is the number the
    // panel was opened with.
    EXPECT_EQ(panel().label().text(), cases[0].second);
}

TEST_F(LoginScreenTest, ResendSendsOnceUntilAnsweredAndShowsTheAnswer)
{
    start();
    signIn();
    server.answer(resendPath, 200, "<ResendCode><response>SENT</response></ResendCode>");
    login().resend();
    // The busy state is set within the call, before an answer can arrive. That makes the second
    // resend() below a no-op, and the count stays at 1.
    EXPECT_TRUE(login().isBusy());
    login().resend();
    waitForRequests();
    EXPECT_EQ(server.count(resendPath), 1);
    EXPECT_EQ(server.requests().back(), resendPath + "?sim_number=09171234567");
    EXPECT_FALSE(login().isBusy());
    EXPECT_EQ(dialogMessage(), "PIN has been resend.");
    closeDialog();

    // A refusal shows the server's own text in place of a fixed message. It must also end the busy
    // state, or no later resend would go out.
    server.answer(resendPath, 429, "A code was sent less than a minute ago.");
    login().resend();
    waitForRequests();
    EXPECT_EQ(dialogMessage(), "A code was sent less than a minute ago.");
    EXPECT_FALSE(login().isBusy());
}

// Each case breaks one request of the chain from code to policy to modules, and the user must stay
// on the code panel whichever it is. The title is empty except when the policy fails.
TEST_F(LoginScreenTest, CodeAndPolicyFailuresKeepTheCodePanelOpen)
{
    struct Case {
        const char* name;
        std::string path;
        int status;
        std::string body;
        std::string message, title;
    };
    // The first four cases stop at the code request; the last two pass it and fail further on. In
    // the header case the character references decode to a carriage return and a line feed, which
    // would start a new line in the Authorization header, so such a token is treated like a
    // missing one.
    const Case cases[] = {
        {"wrong code", codePath, 200, "<SimValidation><response>INVALID</response></SimValidation>",
         "Incorrect code. Please try again.", ""},
        {"validation failed", codePath, 500, "",
         "Unable to connect to Corvalen servers, please check your network connection and try again.", ""},
        {"valid without a token", codePath, 200, "<SimValidation><response>VALID</response></SimValidation>",
         "Unable to connect to Corvalen servers, please check your network connection and try again.", ""},
        {"a token that would add a header line", codePath, 200,
         "<SimValidation><response>VALID</response><session_token>abc&#13;&#10;X-Evil: 1</session_token>"
         "</SimValidation>",
         "Unable to connect to Corvalen servers, please check your network connection and try again.", ""},
        {"policy failed", policyPath, 500, "", "Cannot retrieve Data Privacy Policy", "ERROR"},
        {"modules failed", modulesPath, 500, "",
         "Unable to connect to Corvalen Servers. Please try again at a later time.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartApp();
        // With an empty policy no dialog comes up, so the module case reaches its request without
        // an acceptance. The case's own answer must be scripted after this one, or the policy case
        // would lose its 500.
        server.answer(policyPath, 200, "<PrivacyPolicy><content></content></PrivacyPolicy>");
        server.answer(c.path, c.status, c.body);
        start();
        signIn();
        const int confirmsBefore = server.count(codePath + "?simCardNumber=09171234567&code=12345");
        confirmCode();
        EXPECT_EQ(server.count(codePath + "?simCardNumber=09171234567&code=12345"), confirmsBefore + 1);
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(dialogTitle(), c.title);
        EXPECT_TRUE(panel().visible());
        EXPECT_FALSE(onAppPage());
        // The rows are written at the very end of the chain: even when only the module request
        // fails, after the code and the policy went through, both tables are still empty.
        EXPECT_TRUE(Globals::executeSQL("SELECT * FROM user_info").empty()) << "a failure stores nothing";
        EXPECT_TRUE(Globals::executeSQL("SELECT * FROM messages").empty());
        // In the policy and module cases the code was accepted, so nothing is claimed there about
        // the token in memory.
        if (c.path == codePath) {
            EXPECT_EQ(Globals::session_token, "") << "no token is taken from a refusal";
        }
    }
}

// Enter moves from the username to the password (its placeholder gone) and signs in from there.
TEST_F(LoginScreenTest, EnterMovesToThePasswordAndSignsIn)
{
    server.answer(loginPath, 200, crewLogin);
    start();
    platform::Stage& stage = shell->stage();
    // Injected text names no field and goes to the focused one, so the username field is clicked
    // before typing.
    shell->press(fields().username());
    shell->release(ToolkitStage::centreOf(fields().username()));
    stage.injectText("juan.delacruz");
    stage.injectKey(platform::Stage::Key::Enter);
    // The password field is never pressed here. The exact text expected below therefore shows that
    // arriving by Enter clears the placeholder, which would otherwise stay in front of the typed
    // characters.
    EXPECT_EQ(stage.focus(), &fields().password());
    stage.injectText("Seafarer#2024");
    EXPECT_EQ(fields().password().text(), "Seafarer#2024");
    stage.injectKey(platform::Stage::Key::Enter);
    waitForRequests();
    EXPECT_EQ(server.count(loginPath), 1);
    EXPECT_TRUE(panel().visible());
}

// A stray space or letter never joins the code; Enter confirms it.
TEST_F(LoginScreenTest, TheCodeFieldTakesDigitsAndConfirmsOnEnter)
{
    server.answer(codePath, 200, "<SimValidation><response>INVALID</response></SimValidation>");
    start();
    signIn();
    platform::Stage& stage = shell->stage();
    stage.setFocus(&panel().codeField());
    // The text is injected as typing, unlike in confirmCode(), so that the field's own filter is
    // applied: the space and the letter of "12 3a45" drop out and five digits remain.
    stage.injectText("12 3a45");
    EXPECT_EQ(panel().codeField().text(), "12345");
    stage.injectKey(platform::Stage::Key::Enter);
    waitForRequests();
    EXPECT_EQ(server.count(codePath + "?simCardNumber=09171234567&code=12345"), 1);
    EXPECT_EQ(dialogMessage(), "Incorrect code. Please try again.");
}

TEST_F(LoginScreenTest, WrongCodeSelectsTheWholeCodeForRetyping)
{
    // The response is compared with its case: "valid" is not "VALID" and counts as a wrong code.
    server.answer(codePath, 200, "<SimValidation><response>valid</response></SimValidation>");
    start();
    signIn();
    confirmCode();
    EXPECT_EQ(dialogMessage(), "Incorrect code. Please try again.");
    // The range from 0 to 5 spans all of "12345", so the next digit typed replaces the old code.
    EXPECT_EQ(panel().codeField().selectionBegin(), 0);
    EXPECT_EQ(panel().codeField().selectionEnd(), 5);
}

// Follows one sign-in through to the database. The module request is the first to carry the token,
// and entering the app leaves exactly one user row and one welcome message.
TEST_F(LoginScreenTest, AcceptedPolicyEntersTheAppAndRemembersTheUser)
{
    start();
    signIn();
    confirmCode();
    ASSERT_EQ(dialog->currentLook(), DialogBox::Agreement);
    EXPECT_EQ(dialog->part<platform::TextField>("msgContainer3/txtTitle").text(), "Privacy Policy");
    EXPECT_EQ(dialog->part<platform::TextField>("msgContainer3/btnHolder/yesText").text(), "Accept");
    EXPECT_EQ(dialog->part<platform::TextField>("msgContainer3/btnHolder/noText").text(), "Decline");
    EXPECT_EQ(server.count(modulesPath), 0) << "nothing loads before the policy is accepted";
    acceptPolicy();

    EXPECT_TRUE(onAppPage());
    EXPECT_EQ(server.count(modulesPath + "?is_crew=1"), 1);
    EXPECT_EQ(Globals::subscribed, "true");
    EXPECT_EQ(server.authorization(loginPath), "") << "no token before the code is accepted";
    EXPECT_EQ(server.authorization(codePath), "");
    EXPECT_EQ(server.authorization(modulesPath), bearer);
    EXPECT_EQ(Globals::session_token, token);
    const auto users = Globals::executeSQL(
        "SELECT control_id, phone_number, user_type, subscribed, fleet_code, status_code, session_token FROM user_info",
        "");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["control_id"], "10021");
    EXPECT_EQ(users[0]["phone_number"], "09171234567");
    EXPECT_EQ(users[0]["user_type"], "1");
    EXPECT_EQ(users[0]["subscribed"], "true");
    EXPECT_EQ(users[0]["fleet_code"], "FLT-ASIA1");
    EXPECT_EQ(users[0]["status_code"], "ONBOARD");
    EXPECT_EQ(users[0]["session_token"], token);
    // With an empty string as the second argument the 0 in the read column comes back as "", so
    // the check below compares with that and not with "0".
    const auto welcome =
        Globals::executeSQL("SELECT receiver_cid, sender_cid, message, read, datetime_uploaded FROM messages", "");
    ASSERT_EQ(welcome.size(), 1u);
    EXPECT_EQ(welcome[0]["receiver_cid"], "10021");
    EXPECT_EQ(welcome[0]["sender_cid"], "100");
    EXPECT_EQ(welcome[0]["message"], "Hello, welcome to Velmora! ");
    EXPECT_EQ(welcome[0]["read"], "") << "0 reads back as the empty value asked for";
    EXPECT_FALSE(welcome[0]["datetime_uploaded"].empty());
}

// A family member signing in on the same phone finds none of the crew member's stored records;
// the crew member signing in again, or restored at the next start, keeps them.
TEST_F(LoginScreenTest, StoredRecordsStayWithTheirPersonAcrossSignIns)
{
    // A file in the cache stands for the records kept for a person; whether it survives shows
    // whether they were cleared.
    const std::string peme = "<PEME><PEMEMESSAGE>Fit to work</PEMEMESSAGE></PEME>";
    // The assertion inside leaves only the lambda, so a failed sign-in is recorded but the test
    // body carries on.
    const auto signInAs = [&](const std::string& answer) {
        start();
        signIn(answer);
        confirmCode();
        acceptPolicy();
        ASSERT_TRUE(onAppPage());
    };
    signInAs(crewLogin);
    Globals::saveFile("cache/PEME", peme);
    start();  // the next start: the remembered user is restored
    waitForRequests();
    ASSERT_TRUE(onAppPage()) << "remembered";
    EXPECT_EQ(Globals::readFile("cache/PEME"), peme);
    // Without a user row the next start shows the login page instead of restoring. The cached file
    // is left alone, so its fate is decided by who signs in next.
    Globals::executeSQL("DELETE FROM user_info");  // logged out
    signInAs(crewLogin);
    EXPECT_EQ(Globals::readFile("cache/PEME"), peme) << "the same person";
    Globals::executeSQL("DELETE FROM user_info");
    // This answer has a different ID from the crew member's, and the cached record then reads back
    // as empty text.
    signInAs("<Login><ID>20031</ID><MobileNo>09281234567</MobileNo><isCrew>2</isCrew></Login>");
    EXPECT_EQ(Globals::readFile("cache/PEME"), "") << "another person";
}

// Declining closes the dialog and sends no module request. The accepted code is not remembered:
// confirming again repeats the validation and asks for the policy a second time.
TEST_F(LoginScreenTest, DeclinedPolicyStaysAndAskedAgainOnTheNextConfirm)
{
    start();
    signIn();
    confirmCode();
    ASSERT_EQ(dialog->currentLook(), DialogBox::Agreement);
    pressInDialog("msgContainer3/btnHolder/btnOption2");
    waitForRequests();
    EXPECT_FALSE(dialog->isActive());
    EXPECT_FALSE(onAppPage());
    EXPECT_TRUE(panel().visible());
    EXPECT_EQ(server.count(modulesPath), 0);
    confirmCode();
    EXPECT_EQ(server.count(codePath), 2) << "the code is validated again";
    EXPECT_EQ(dialog->currentLook(), DialogBox::Agreement);
}

TEST_F(LoginScreenTest, NotRememberedUserStillGetsOneTeamContactPerSignIn)
{
    server.answer(policyPath, 200, "<PrivacyPolicy><content/></PrivacyPolicy>");
    // Both runs share one database, so the counts at the end separate what is stored once, the
    // contact, from what is added at every sign-in, the message.
    for (int run = 0; run < 2; ++run) {
        start();
        // The box starts ticked on each new page, so a single press turns remembering off in the
        // second run as well.
        shell->press(fields().part("btnRememberMe"));
        EXPECT_FALSE(fields().rememberMe());
        signIn();
        confirmCode();
        EXPECT_FALSE(dialog->isActive()) << "an empty policy asks nothing";
        EXPECT_TRUE(onAppPage());
    }
    // Since no row is stored, the second run's start() shows the login page and does not restore
    // the first user.
    EXPECT_TRUE(Globals::executeSQL("SELECT * FROM user_info").empty()) << "the token too stays in memory only";
    EXPECT_EQ(Globals::session_token, token);
    EXPECT_EQ(server.authorization(modulesPath), bearer);
    const auto team =
        Globals::executeSQL("SELECT name, can_reply, image_url FROM contact_list WHERE control_id = '100'");
    ASSERT_EQ(team.size(), 1u);
    EXPECT_EQ(team[0]["name"], "Velmora Team");
    EXPECT_EQ(team[0]["can_reply"], "0");
    // The avatar lies on the server root unless a setting gives a whole address.
    EXPECT_EQ(team[0]["image_url"], Settings::serverRoot() + "images/avatars/velmora-team.png");
    EXPECT_EQ(Globals::executeSQL("SELECT * FROM messages WHERE sender_cid = '100'").size(), 2u);
}

TEST_F(LoginScreenTest, CancelHidesThePanelAndStoresNothing)
{
    start();
    signIn();
    // Cancel acts on the release, so no press is sent first.
    shell->release(ToolkitStage::centreOf(panel().part("btnCancel")));
    EXPECT_FALSE(panel().visible());
    EXPECT_TRUE(fields().visible());
    EXPECT_EQ(Globals::controlID, "10021") << "the session fields stay in memory";
}

// A restore needs exactly one stored row, and that row must hold a token. It then sends one module
// request and no login request; otherwise the rows are deleted and the login page stays.
TEST_F(LoginScreenTest, RestoreRules)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;  // user_type, fleet_code, status_code, session_token
        int modulesStatus;
        bool restored;
        std::string isCrew, fleet, status;
    };
    // Types 0 and empty are both restored as 2, and empty codes as "0". A module list that fails
    // with 500 does not prevent entry. Cases that are not restored leave the last three values
    // out.
    const Case cases[] = {
        {"crew", {{"1", "FLT-ASIA1", "ONBOARD", token}}, 200, true, "1", "FLT-ASIA1", "ONBOARD"},
        {"type 0, empty codes", {{"0", "", "", token}}, 200, true, "2", "0", "0"},
        {"empty type", {{"", "F", "S", token}}, 200, true, "2", "F", "S"},
        {"module list fails", {{"1", "F", "S", token}}, 500, true, "1", "F", "S"},
        {"two rows", {{"1", "F", "S", token}, {"2", "G", "T", token}}, 200, false},
        {"no row", {}, 200, false},
        {"remembered before sessions, no token", {{"1", "F", "S", ""}}, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartApp();
        server.answer(modulesPath, c.modulesStatus, modules);
        // The rows have to be in place before start(), because the login screen looks for a
        // remembered user as soon as it is added.
        for (const auto& r : c.rows)
            Globals::executeSQL(
                "INSERT INTO user_info (control_id, phone_number, user_type, subscribed, fleet_code, "
                "status_code, session_token) VALUES ('10021', '09171234567', :t, 'true', :f, :s, :k)",
                "0", {{":t", r[0]}, {":f", r[1]}, {":s", r[2]}, {":k", r[3]}});
        // The difference is compared, so the check holds whether or not the server's counts carry
        // over from the previous case.
        const int modulesBefore = server.count(modulesPath);
        start();
        waitForRequests();
        EXPECT_EQ(onAppPage(), c.restored);
        EXPECT_EQ(server.count(modulesPath) - modulesBefore, c.restored ? 1 : 0);
        EXPECT_EQ(server.count(loginPath), 0);
        if (c.restored) {
            EXPECT_EQ(Globals::controlID, "10021");
            EXPECT_EQ(Globals::smsNumber, "09171234567");
            EXPECT_EQ(Globals::isCrew, c.isCrew);
            EXPECT_EQ(Globals::fleet_code, c.fleet);
            EXPECT_EQ(Globals::status_code, c.status);
            EXPECT_EQ(Globals::session_token, token);
            EXPECT_EQ(server.authorization(modulesPath), bearer) << "the restored token is sent";
        } else {
            EXPECT_EQ(Globals::session_token, "");
            EXPECT_TRUE(fields().visible());
            EXPECT_FALSE(panel().visible());
            EXPECT_TRUE(Globals::executeSQL("SELECT * FROM user_info").empty()) << "stale rows are deleted";
            EXPECT_EQ(shell->stage().backgroundColor(), LoginScreen::background);
        }
    }
}

// A remembered user enters the app even when the module list fails, but not when the server
// refuses the stored token: that is the end of the session.
TEST_F(LoginScreenTest, ARefusedRestoreForgetsTheUserAndSaysWhy)
{
    // One row with a token meets the conditions for a restore, so the 401 alone decides the
    // outcome here. A 500 from the same request would let the user in.
    Globals::executeSQL(
        "INSERT INTO user_info (control_id, phone_number, user_type, subscribed, session_token) "
        "VALUES ('10021', '09171234567', '1', 'true', :k)",
        "0", {{":k", token}});
    server.answer(modulesPath, 401, "Please sign in again.");
    start();
    waitForRequests();
    // The stored token did go out with the request, even though it is wiped from memory once the
    // refusal arrives.
    EXPECT_EQ(server.authorization(modulesPath), bearer);
    EXPECT_FALSE(onAppPage());
    EXPECT_TRUE(fields().visible());
    EXPECT_TRUE(Globals::executeSQL("SELECT * FROM user_info").empty());
    EXPECT_EQ(Globals::session_token, "");
    EXPECT_EQ(dialogMessage(), ServerAccess::sessionEndedMessage);
}

TEST_F(LoginScreenTest, FieldsPanelRestsOnTheBottomEdgeAtScreenWidth)
{
    start();
    // Bottom edge means y plus height, which must reach 2340. The tolerance of half a unit absorbs
    // rounding.
    const platform::Rect b = fields().boundsIn(nullptr);
    EXPECT_NEAR(b.width, 1080, 0.5);
    EXPECT_NEAR(b.y + b.height, 2340, 0.5);
}

}  // namespace
