// The console's gate: staff sign-in and lock-out, sessions, form tokens, roles, and that no page
// or action is served without a staff session.
#include "console/StaffSessions.h"
#include "support/ConsoleBrowser.h"
#include "support/TestConsole.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The tests drive the console over HTTP and check who gets in and what is refused. ConsoleBrowser
// plays a member of staff, with cookies and a form token that carry over between its requests,
// while HttpClient sends single requests with headers picked by the test. The console works on the
// store, password hasher and clock of server_, so a test can look behind an answer at what was
// written, count password checks, or move time forward without waiting. Each test gets its own
// fixture, so lock-outs and sessions do not leak from one into the next.
class ConsoleAccess : public ::testing::Test {
protected:
    ConsoleAccess()
    {
        // One account for each role the tests use. No password is passed here, yet the tests sign
        // in with TestConsole::kPassword, so addStaff has to give that one to the account.
        console_.addStaff("ana.admin", StaffRole::Administrator);
        console_.addStaff("olga.operator", StaffRole::Operator);
        console_.addStaff("vic.viewer", StaffRole::Viewer);
    }
    // Routes a browser reaches without a session.
    static bool isOpen(const std::string& route) { return route == "/signin" || route == "/console.css"; }

    // Order matters: members are built from top to bottom and destroyed in reverse, so console_
    // gets a finished server and is gone before that server is.
    TestServer server_;
    TestConsole console_{server_};
};

// Every page and every action, now and as pages are added: a GET goes to the sign-in page, a
// POST is refused, whatever the cookie holds.
TEST_F(ConsoleAccess, NothingIsServedWithoutAStaffSession)
{
    // The list comes from the router itself, so a page added later is checked without touching
    // this test.
    const auto routes = console_.router().routeKeys();
    // An empty list would let the loops below pass without sending a request.
    ASSERT_GT(routes.size(), 3u);
    // No cookie at all, an empty value, a well-formed value that is no session (16 characters,
    // where a real token has 64), and a value with a broken percent escape.
    for (const std::string cookie : {"", "velmora_staff=", "velmora_staff=0123456789abcdef", "velmora_staff=%zz"}) {
        for (const auto& route : routes) {
            if (isOpen(route)) continue;
            HttpClient client(console_.port());
            const std::map<std::string, std::string> headers =
                cookie.empty() ? std::map<std::string, std::string>{}
                               : std::map<std::string, std::string>{{"Cookie", cookie}};
            const auto page = client.get(route, headers);
            // The body says confirm=yes, so an action that slipped past the gate would not be held
            // back by a missing confirmation.
            const auto action = client.post(route, "application/x-www-form-urlencoded", "csrf=x&confirm=yes", headers);
            EXPECT_TRUE(page.status == 405 || (page.status == 303 && page.location == "/signin"))
                << route << " GET " << page.status << " with cookie " << cookie;
            EXPECT_TRUE(action.status == 405 || action.status == 403)
                << route << " POST " << action.status << " with cookie " << cookie;
            // A route may lack one of the two methods, hence the 405 allowed above. If both
            // answered 405, the two checks would pass without the gate having been tried.
            EXPECT_FALSE(page.status == 405 && action.status == 405) << route;
        }
    }
}

TEST_F(ConsoleAccess, ApiListenerNeverServesTheConsole)
{
    // This client uses the port of server_, not of console_. Even the open sign-in page and the
    // stylesheet must be unknown there.
    HttpClient api(server_.port());
    for (const char* path : {"/signin", "/", "/staff", "/console.css"}) EXPECT_EQ(api.get(path).status, 404) << path;
}

TEST_F(ConsoleAccess, SignInSetsAStrictHttpOnlyCookieAndSignOutEndsTheSession)
{
    ConsoleBrowser browser(console_.port());
    const auto signedIn = browser.signIn("olga.operator", TestConsole::kPassword);
    ASSERT_EQ(signedIn.status, 303);
    EXPECT_EQ(signedIn.location, "/");
    const std::string token = browser.cookie("velmora_staff");
    // An assertion, because the token is sent again at the end of the test and an empty one would
    // make that check meaningless.
    ASSERT_EQ(token.size(), 64u);
    bool sawSession = false;
    // Sign-in may set other cookies too, so only the session cookie is examined; sawSession keeps
    // the loop from passing when that cookie is absent.
    for (const auto& header : signedIn.setCookies) {
        if (!header.starts_with("velmora_staff=")) continue;
        sawSession = true;
        EXPECT_NE(header.find("HttpOnly"), std::string::npos) << header;
        EXPECT_NE(header.find("SameSite=Strict"), std::string::npos) << header;
        EXPECT_EQ(header.find("Secure"), std::string::npos) << "plain HTTP on loopback: " << header;
    }
    EXPECT_TRUE(sawSession);

    const auto dashboard = browser.get("/");
    EXPECT_EQ(dashboard.status, 200);
    EXPECT_NE(dashboard.body.find("olga.operator (operator)"), std::string::npos);
    // This directive forbids any page to show the console inside a frame.
    EXPECT_NE(dashboard.contentSecurityPolicy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(browser.post("/signout", {}).location, "/signin");

    // A separate client sends the old token by hand. The signed-out browser could simply have
    // dropped its cookie, which would not show that the server ended the session.
    HttpClient replay(console_.port());
    EXPECT_EQ(replay.get("/", {{"Cookie", "velmora_staff=" + token}}).location, "/signin") << "the token is dead";
}

TEST_F(ConsoleAccess, BehindTlsTheCookiesAreSecure)
{
    // A second console over the same server, with the first setting turned on. The staff member
    // added by the fixture can sign in here too, as the accounts are in the server's store.
    TestConsole tls(server_, ConsoleSettings{true});
    ConsoleBrowser browser(tls.port());
    const auto signedIn = browser.signIn("olga.operator", TestConsole::kPassword);
    ASSERT_FALSE(signedIn.setCookies.empty());
    // All cookies set by the sign-in are checked, not just the session cookie.
    for (const auto& header : signedIn.setCookies) EXPECT_NE(header.find("; Secure"), std::string::npos) << header;
}

TEST_F(ConsoleAccess, WrongPasswordsLockTheNameWithoutTellingWhichNamesExist)
{
    // A failed sign-in answers with a redirect and no message, so the text is read from the
    // sign-in page fetched afterwards.
    const auto notice = [](ConsoleBrowser& browser) { return browser.get("/signin").body; };
    // The first name has an account and the second has none. Both go through the same
    // expectations, so a difference in answer or in hashing work between them fails the test.
    for (const std::string name : {"olga.operator", "nobody.here"}) {
        ConsoleBrowser browser(console_.port());
        for (int i = 0; i < StaffAccounts::kMaxTries; ++i) {
            // The counter must rise by exactly one per try, also for the unknown name; skipping
            // the check there would make that answer faster and give the name away.
            const auto before = server_.hasher().verifications();
            EXPECT_EQ(browser.signIn(name, "wrong password").location, "/signin");
            EXPECT_EQ(server_.hasher().verifications(), before + 1) << "one full check per try";
            EXPECT_NE(notice(browser).find("Wrong name or password."), std::string::npos) << name << " try " << i;
        }
        // The tries are now used up, so this sign-in carries the right password and must still be
        // turned away, after one more full check.
        const auto before = server_.hasher().verifications();
        browser.signIn(name, TestConsole::kPassword);
        EXPECT_EQ(server_.hasher().verifications(), before + 1) << "a locked name costs the same";
        EXPECT_NE(notice(browser).find("locked for 15 minutes"), std::string::npos) << name;
        EXPECT_TRUE(browser.cookie("velmora_staff").empty()) << "the right password does not open a locked name";
    }
    // One second past the end of the lock, on the server's clock.
    server_.clock().advance(StaffAccounts::kLockSeconds + 1);
    ConsoleBrowser later(console_.port());
    EXPECT_EQ(later.signIn("olga.operator", TestConsole::kPassword).location, "/");
}

TEST_F(ConsoleAccess, AnAdministratorLiftsALockOut)
{
    ConsoleBrowser locked(console_.port());
    for (int i = 0; i < StaffAccounts::kMaxTries; ++i) locked.signIn("vic.viewer", "wrong password");
    ConsoleBrowser admin(console_.port());
    admin.signInAndOpen("ana.admin", TestConsole::kPassword);
    // The redirect alone does not prove that the lock is gone; the sign-in on the next line does.
    EXPECT_EQ(admin.post("/staff/unlock", {{"name", "vic.viewer"}}).status, 303);
    EXPECT_EQ(locked.signIn("vic.viewer", TestConsole::kPassword).location, "/");
}

TEST_F(ConsoleAccess, SessionsExpireAfterAShift)
{
    ConsoleBrowser browser(console_.port());
    browser.signInAndOpen("vic.viewer", TestConsole::kPassword);
    // The first request comes 60 seconds before the end of the lifetime, the second 60 seconds
    // after it (-60 + 120). The request in between must not prolong the session: counted from that
    // request, only 120 seconds would have passed.
    server_.clock().advance(StaffSessions::kLifetimeSeconds - 60);
    EXPECT_EQ(browser.get("/").status, 200);
    server_.clock().advance(120);
    EXPECT_EQ(browser.get("/").location, "/signin");
}

TEST_F(ConsoleAccess, FormsNeedTheTokenOfTheirSession)
{
    ConsoleBrowser admin(console_.port());
    admin.signInAndOpen("ana.admin", TestConsole::kPassword);
    const std::map<std::string, std::string> add = {{"name", "new.member"},
                                                    {"role", "viewer"},
                                                    {"password", "another long one"},
                                                    {"password2", "another long one"}};
    // Kept so that the valid token can be put back after the bad ones.
    const std::string good = admin.formToken();
    ConsoleBrowser other(console_.port());
    other.signInAndOpen("olga.operator", TestConsole::kPassword);
    // An empty token, a wrong one, and a genuine token from another member's session, which shows
    // that a token counts only in the session it was made for.
    for (const std::string& bad : {std::string(), std::string("00"), other.formToken()}) {
        admin.setFormToken(bad);
        EXPECT_EQ(admin.post("/staff/add", add).status, 403) << "token '" << bad << "'";
    }
    EXPECT_FALSE(server_.store().staffByName("new.member"));
    // The same form now passes with nothing but the token changed, so the refusals above were due
    // to the token.
    admin.setFormToken(good);
    EXPECT_EQ(admin.post("/staff/add", add).status, 303);
    EXPECT_TRUE(server_.store().staffByName("new.member"));

    // The sign-in form has a token as well, before there is any session. The page is loaded first,
    // so that the forged token is the only thing wrong with the post.
    ConsoleBrowser fresh(console_.port());
    fresh.get("/signin");
    fresh.setFormToken("forged");
    EXPECT_EQ(fresh.post("/signin", {{"name", "ana.admin"}, {"password", TestConsole::kPassword}}).location, "/signin");
    EXPECT_TRUE(fresh.cookie("velmora_staff").empty()) << "a forged sign-in form signs nobody in";
}

// Every action but signing out, as a viewer with a valid form token: refused, nothing written.
TEST_F(ConsoleAccess, AViewerReadsButCannotAct)
{
    ConsoleBrowser viewer(console_.port());
    viewer.signInAndOpen("vic.viewer", TestConsole::kPassword);
    // The number of audit entries stands witness: an action that was carried out and recorded
    // would raise it.
    const auto auditBefore = server_.store().auditEntries(0, 1000).size();
    for (const auto& route : console_.router().routeKeys()) {
        // Signing out is open to a viewer and would end the session that the remaining routes
        // need.
        if (isOpen(route) || route == "/signout") continue;
        // The fields name an existing member and confirm the action, so a 403 is about the role
        // and not about a form left incomplete. Pages that take no POST answer 405.
        const auto action = viewer.post(route, {{"confirm", "yes"}, {"name", "vic.viewer"}});
        EXPECT_TRUE(action.status == 403 || action.status == 405) << route << " " << action.status;
    }
    EXPECT_EQ(server_.store().auditEntries(0, 1000).size(), auditBefore);
    EXPECT_EQ(viewer.get("/").status, 200);
    EXPECT_EQ(viewer.get("/audit").status, 200);
    EXPECT_EQ(viewer.get("/staff").status, 403) << "staff management is for administrators";
}

TEST_F(ConsoleAccess, DisablingAMemberEndsTheirSessionsAndIsAudited)
{
    ConsoleBrowser operatorBrowser(console_.port());
    operatorBrowser.signInAndOpen("olga.operator", TestConsole::kPassword);
    ConsoleBrowser admin(console_.port());
    admin.signInAndOpen("ana.admin", TestConsole::kPassword);
    admin.get("/staff");
    // The answer leads to /staff whether or not the member was disabled, so the effect is read
    // from the operator's own browser.
    EXPECT_EQ(admin.post("/staff/disable", {{"name", "olga.operator"}}).location, "/staff");
    EXPECT_EQ(operatorBrowser.get("/").status, 200) << "not without the confirmation box";
    EXPECT_EQ(admin.post("/staff/disable", {{"name", "olga.operator"}, {"confirm", "yes"}}).location, "/staff");
    EXPECT_NE(admin.get("/staff").body.find("Disabled olga.operator."), std::string::npos) << "the notice says so";
    // Both ways in are closed: the session that was already open, and a new sign-in with the right
    // password.
    EXPECT_EQ(operatorBrowser.get("/").location, "/signin");
    ConsoleBrowser again(console_.port());
    EXPECT_EQ(again.signIn("olga.operator", TestConsole::kPassword).location, "/signin");
    // Here too the redirect looks like success, so the store is asked whether the account is still
    // enabled.
    EXPECT_EQ(admin.post("/staff/disable", {{"name", "ana.admin"}, {"confirm", "yes"}}).location, "/staff");
    EXPECT_FALSE(server_.store().staffByName("ana.admin")->disabled) << "nobody disables themselves";

    const auto audit = admin.get("/audit").body;
    EXPECT_NE(audit.find("staff.disable"), std::string::npos);
    EXPECT_NE(audit.find("olga.operator"), std::string::npos);
}

TEST_F(ConsoleAccess, DashboardCountsWhatWaits)
{
    // One record is added four times, three with the first status and once with the second, which
    // gives the counts 3 and 1 expected below.
    Subscription pending;
    pending.controlId = "10021";
    pending.status = "PENDING APPROVAL";
    for (int i = 0; i < 3; ++i) server_.store().addSubscription(pending);
    pending.status = "Payment under review";
    server_.store().addSubscription(pending);
    ConsoleBrowser browser(console_.port());
    browser.signInAndOpen("vic.viewer", TestConsole::kPassword);
    const auto page = browser.get("/").body;
    // Finds the number shown in front of a label. In >3</span> <span class="label">people the
    // search stops at the </span> after the 3, goes back to the nearest > and returns what lies
    // between, "3".
    const auto count = [&](const std::string& label) {
        const auto at = page.find("</span> <span class=\"label\">" + label);
        // A text instead of a number makes a missing label readable in the failure message.
        if (at == std::string::npos) return std::string("missing");
        const auto start = page.rfind('>', at - 1) + 1;
        return page.substr(start, at - start);
    };
    EXPECT_EQ(count("people"), std::to_string(server_.store().countUsers()));
    EXPECT_EQ(count("applications waiting for approval"), "3");
    EXPECT_EQ(count("payments waiting for review"), "1") << "status in any letter case";
}

}  // namespace
}  // namespace velmora::test
