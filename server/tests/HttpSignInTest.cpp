// Sign-in, SIM codes and PINs over HTTP: expiry, lock-outs, the resend limit, the PIN change.
#include "services/api/SignInService.h"
#include "services/rules/People.h"
#include "support/HttpClient.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

#include <regex>

namespace velmora::test {
namespace {

// call() puts this prefix before each operation name. SecretQueriesAreKeptOutOfTheAccessLog also
// asks the router about the same path in lower case.
const std::string kVrds = "/QuorlinVRDSWebAPI/API/MobileApp/";
// The number the password step answers as MobileNo for juan.delacruz, so a code sent by login()
// arrives here and validateCode() confirms that same sign-in.
const std::string kCrewSim = "09171234567";

// GoogleTest builds a new fixture for each TEST_F, so each test has its own TestServer and client
// and advances its own server's clock. Lifetimes and locks are tested by moving that clock, not by
// waiting.
class HttpSignIn : public ::testing::Test {
protected:
    // Sends the parameters as the query of a GET, with the token client_ was built with. Tests
    // that need another session build their own HttpClient.
    HttpReply call(const std::string& operation, const std::map<std::string, std::string>& params)
    {
        return client_.get(kVrds + operation + "?" + HttpClient::query(params));
    }
    // Does the password step and gives the crew ID, or an empty string when it is refused. A
    // success can also send a text, so callers read the code from server_.sms() afterwards.
    std::string login(const std::string& password)
    {
        return XmlAnswer(call("GetUsernamePassword", {{"Username", "juan.delacruz"}, {"Password", password}}).body)
            .text("ID");
    }
    // Gives "VALID", "INVALID" or "EXPIRED". A wrong code uses up one of the sign-in's tries, so
    // an extra call in a test can change what later calls answer.
    std::string validateCode(const std::string& code)
    {
        return XmlAnswer(call("GetValidateSimCardWithCode", {{"simCardNumber", kCrewSim}, {"code", code}}).body)
            .text("response");
    }
    // Gives "true" or "false". A right PIN also opens the time-limited grant that UpdatePIN and
    // GetPayrollInfo ask for, and a wrong one counts towards the lock.
    std::string validatePin(const std::string& pin)
    {
        return XmlAnswer(call("GetValidatePIN", {{"simsource", kCrewSim}, {"pin", pin}}).body).text("response");
    }
    // Always differs from the code given: "48213" yields "00000", and "00000" itself yields
    // "11111". A fixed wrong guess could happen to be the code that was sent.
    static std::string wrong(const std::string& code) { return code == "00000" ? "11111" : "00000"; }

    // Must stay declared before client_: members are initialised in this order, and client_ takes
    // its port and token from the server.
    TestServer server_;
    // Holds a session for 10021 from the start, so PIN, payslip and GetPDOS tests need no login()
    // first.
    HttpClient client_{server_.port(), server_.tokenFor("10021")};
};

// A code confirmed again within its life (after a declined privacy policy) signs in again; the
// session of its earlier confirmation ends, so one code holds one live session.
TEST_F(HttpSignIn, RightPasswordSendsAFiveDigitCodeThatSignsInUntilItExpires)
{
    const auto reply = call("GetUsernamePassword", {{"Username", "juan.delacruz"}, {"Password", "Seafarer#2024"}});
    const XmlAnswer answer(reply.body);
    EXPECT_EQ(answer.text("ID"), "10021");
    EXPECT_EQ(answer.text("MobileNo"), kCrewSim);
    EXPECT_EQ(answer.text("isCrew"), "1");
    EXPECT_EQ(answer.text("fleetCode"), "FLT-ASIA1");
    std::string code = server_.sms().lastCode(kCrewSim);
    ASSERT_EQ(code.size(), 5u);
    EXPECT_EQ(validateCode(wrong(code)), "INVALID");
    // Captures code by reference, so once code is reassigned below, the same lambda confirms the
    // resent one.
    const auto tokenOf = [&] {
        const XmlAnswer valid(call("GetValidateSimCardWithCode", {{"simCardNumber", kCrewSim}, {"code", code}}).body);
        EXPECT_EQ(valid.text("response"), "VALID");
        return valid.text("session_token");
    };
    // Uses a client with the given token instead of client_, whose own session would answer 200
    // whatever became of this one.
    const auto status = [&](const std::string& token) {
        return HttpClient(server_.port(), token).get(kVrds + "GetPDOS?simsource=" + kCrewSim).status;
    };
    const std::string first = tokenOf();
    const std::string second = tokenOf();
    EXPECT_EQ(status(first), 401) << "ended by the code's next confirmation";
    EXPECT_EQ(status(second), 200);
    // The clock has not moved since the login, yet this is accepted, while a resend straight after
    // a login gets 429 in the resend limit test. Here the code was confirmed in between.
    ASSERT_EQ(call("MobileAppResendCode", {{"sim_number", kCrewSim}}).status, 200) << "the sign-in still waits";
    EXPECT_EQ(validateCode(code), "INVALID") << "the resent code took its place";
    code = server_.sms().lastCode(kCrewSim);
    const std::string third = tokenOf();
    EXPECT_EQ(status(second), 200) << "another code's session stays";
    EXPECT_EQ(status(third), 200);
    // Exactly the lifetime, with no second added: a code is already out at that age.
    server_.clock().advance(SignInService::kCodeLifetimeSeconds);
    EXPECT_EQ(validateCode(code), "EXPIRED");
}

TEST_F(HttpSignIn, EachSignInEndsWithItsOwnTokenAndOnlyARightCodeGivesOne)
{
    // One full sign-in with a wrong guess in the middle. Comparing the whole list of child names
    // also catches an empty session_token element in a refusal, which comparing texts could miss.
    const auto signIn = [&] {
        EXPECT_EQ(login("Seafarer#2024"), "10021");
        const std::string code = server_.sms().lastCode(kCrewSim);
        const auto refused = call("GetValidateSimCardWithCode", {{"simCardNumber", kCrewSim}, {"code", wrong(code)}});
        EXPECT_EQ(XmlAnswer::childNames(XmlAnswer(refused.body).root()), (std::vector<std::string>{"response"}));
        const XmlAnswer valid(call("GetValidateSimCardWithCode", {{"simCardNumber", kCrewSim}, {"code", code}}).body);
        EXPECT_EQ(XmlAnswer::childNames(valid.root()), (std::vector<std::string>{"response", "session_token"}));
        return valid.text("session_token");
    };
    const std::string first = signIn();
    // Both tokens work below only if this sign-in gets a code of its own, since confirming the
    // first code again would end the first session.
    const std::string second = signIn();
    // regex_match must cover the whole string, so the token is exactly 64 lower-case hex digits,
    // the length of 32 bytes.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{64}"))) << first;
    EXPECT_NE(first, second);
    // pugixml gives a null node for a child that is not there, so this tells a missing element
    // from an empty one.
    EXPECT_EQ(XmlAnswer(call("GetValidateSimCardWithCode", {{"simCardNumber", kCrewSim}, {"code", "12345"}}).body)
                  .root()
                  .child("session_token")
                  .type(),
              pugi::node_null)
        << "an expired code gives no token";
    for (const auto& token : {first, second}) {
        HttpClient phone(server_.port(), token);
        EXPECT_EQ(phone.get("/KDXMobileAPI/api/system/checkupdates?recipient_control_id=10021").status, 200)
            << "both phones stay signed in";
    }
}

TEST_F(HttpSignIn, ASessionEndsThirtyDaysAfterItsLastUse)
{
    constexpr std::int64_t kDay = 24 * 60 * 60;
    // Asking is itself a use of the session, so each successful check moves its end.
    const auto status = [&] { return call("GetPDOS", {{"simsource", kCrewSim}}).status; };
    server_.clock().advance(29 * kDay);
    EXPECT_EQ(status(), 200);
    // Now 58 days after the start but 29 after the last use. Counted from the start, the session
    // would have ended at day 30.
    server_.clock().advance(29 * kDay);
    EXPECT_EQ(status(), 200) << "the use a month ago kept it alive";
    server_.clock().advance(30 * kDay + 1);
    const auto ended = call("GetPDOS", {{"simsource", kCrewSim}});
    EXPECT_EQ(ended.status, 401);
    EXPECT_EQ(ended.body, "Please sign in again.");
    EXPECT_EQ(ended.wwwAuthenticate, "Bearer");
}

TEST_F(HttpSignIn, WrongPasswordOrUnknownUserGivesAnAnswerWithoutChildren)
{
    EXPECT_TRUE(
        XmlAnswer::children(
            XmlAnswer(call("GetUsernamePassword", {{"Username", "juan.delacruz"}, {"Password", "nope"}}).body).root())
            .empty());
    EXPECT_TRUE(XmlAnswer::children(
                    XmlAnswer(call("GetUsernamePassword", {{"Username", "nobody"}, {"Password", "x"}}).body).root())
                    .empty());
    // Neither refusal may send a text.
    EXPECT_EQ(server_.sms().count(), 0u);
}

TEST_F(HttpSignIn, PasswordLocksAfterFiveWrongTriesForFifteenMinutes)
{
    for (int i = 0; i < SignInService::kMaxGuesses; ++i) EXPECT_EQ(login("wrong"), "");
    EXPECT_EQ(login("Seafarer#2024"), "") << "locked: even the right password is refused";
    // One second past the lock, so the test does not depend on which side the exact end falls.
    server_.clock().advance(SignInService::kLockSeconds + 1);
    EXPECT_EQ(login("Seafarer#2024"), "10021");
}

// Every refused sign-in does one hash check, so its time does not tell a locked username, an
// unknown one and a wrong password apart.
TEST_F(HttpSignIn, ALockedSignInCostsTheSameCheckAsAnyOther)
{
    for (int i = 0; i < SignInService::kMaxGuesses; ++i) login("wrong");
    // Three ways to be refused: a locked name with its right password, an unknown name, and a
    // wrong password on a name not yet locked.
    for (const auto& [username, password] : {std::pair{"juan.delacruz", "Seafarer#2024"}, std::pair{"nobody", "x"},
                                             std::pair{"maria.delacruz", "wrong"}}) {
        // Read anew for each case, so the checks made while locking the name and in earlier cases
        // do not count.
        const auto before = server_.hasher().verifications();
        call("GetUsernamePassword", {{"Username", username}, {"Password", password}});
        EXPECT_EQ(server_.hasher().verifications(), before + 1) << username;
    }
}

TEST_F(HttpSignIn, CodeLocksAfterFiveWrongTriesOfTheSignInAndExpiresAfterFiveMinutes)
{
    ASSERT_EQ(login("Seafarer#2024"), "10021");
    const std::string code = server_.sms().lastCode(kCrewSim);
    for (int i = 0; i < SignInService::kMaxGuesses; ++i) EXPECT_EQ(validateCode(wrong(code)), "INVALID");
    // Out of tries answers "EXPIRED", the same word as a code past its life, even though this code
    // is right and new.
    EXPECT_EQ(validateCode(code), "EXPIRED");

    // Without this step the resend would be refused with 429 for coming too soon.
    server_.clock().advance(SignInService::kResendIntervalSeconds);
    ASSERT_EQ(call("MobileAppResendCode", {{"sim_number", kCrewSim}}).status, 200);
    EXPECT_EQ(validateCode(server_.sms().lastCode(kCrewSim)), "EXPIRED") << "a resend brings no fresh tries";

    server_.clock().advance(SignInService::kResendIntervalSeconds);
    // A new password step starts a new count of tries. No wrong guess is made on this code, so
    // only its age can make it "EXPIRED" below.
    ASSERT_EQ(login("Seafarer#2024"), "10021");
    const std::string fresh = server_.sms().lastCode(kCrewSim);
    server_.clock().advance(SignInService::kCodeLifetimeSeconds);
    EXPECT_EQ(validateCode(fresh), "EXPIRED");
}

TEST_F(HttpSignIn, ResendIsLimitedToOncePerMinuteAndOnlyForASignInInProgress)
{
    // 409 means there is no sign-in to resend for; 429 below means there is one, but the last text
    // is too recent.
    EXPECT_EQ(call("MobileAppResendCode", {{"sim_number", kCrewSim}}).status, 409);
    ASSERT_EQ(login("Seafarer#2024"), "10021");
    const auto tooSoon = call("MobileAppResendCode", {{"sim_number", kCrewSim}});
    EXPECT_EQ(tooSoon.status, 429);
    EXPECT_NE(tooSoon.body.find("wait"), std::string::npos);
    server_.clock().advance(SignInService::kResendIntervalSeconds);
    EXPECT_EQ(call("MobileAppResendCode", {{"sim_number", kCrewSim}}).status, 200);
    // One text from the login and one from the accepted resend; the refused resends sent nothing.
    EXPECT_EQ(server_.sms().count(), 2u);
    EXPECT_EQ(validateCode(server_.sms().lastCode(kCrewSim)), "VALID");
}

// Someone who knows only the SIM number resends once a minute for a day after one abandoned
// sign-in: a few codes go out, guesses stay capped, and no code works after the window.
TEST_F(HttpSignIn, ResendingForADayAfterOneSignInSendsFewCodesAndNoneWorksAfterTheWindow)
{
    ASSERT_EQ(login("Seafarer#2024"), "10021");
    // Counts only "INVALID" answers, the guesses that were really compared. Once the tries or the
    // window are used up the answer is "EXPIRED".
    int guesses = 0;
    std::string code = server_.sms().lastCode(kCrewSim);
    for (int minute = 1; minute <= 24 * 60; ++minute) {
        server_.clock().advance(60);
        const auto reply = call("MobileAppResendCode", {{"sim_number", kCrewSim}});
        // A 429 fails here: a minute between requests must satisfy the interval, and this one
        // sign-in must not reach the daily cap.
        ASSERT_TRUE(reply.status == 200 || reply.status == 409) << minute << ": " << reply.status;
        if (reply.status == 200) code = server_.sms().lastCode(kCrewSim);
        if (validateCode(wrong(code)) == "INVALID") ++guesses;
    }
    EXPECT_EQ(server_.sms().count(), 1u + SignInService::kMaxResends);
    // One guess follows each of the 1440 requests, so the cap holds only if the tries are counted
    // over the whole sign-in and not per code.
    EXPECT_EQ(guesses, SignInService::kMaxGuesses);
    EXPECT_EQ(validateCode(code), "EXPIRED");
}

TEST_F(HttpSignIn, TheWindowCountsFromThePasswordStepAndAFreshOneStartsAnother)
{
    ASSERT_EQ(login("Seafarer#2024"), "10021");
    for (int i = 0; i < 2; ++i) {
        // Two such steps end 60 s before the window does. Were the window 600 s, they would be 270
        // s each, reaching 540 s, and the 60 s below would land exactly on its end. If a resend
        // moved the window, the code would still be valid then.
        server_.clock().advance(SignInService::kSignInWindowSeconds / 2 - 30);
        ASSERT_EQ(call("MobileAppResendCode", {{"sim_number", kCrewSim}}).status, 200);
    }
    server_.clock().advance(60);
    EXPECT_EQ(validateCode(server_.sms().lastCode(kCrewSim)), "EXPIRED") << "past the window, inside the code's life";
    EXPECT_EQ(call("MobileAppResendCode", {{"sim_number", kCrewSim}}).status, 409);
    ASSERT_EQ(login("Seafarer#2024"), "10021");
    EXPECT_EQ(validateCode(server_.sms().lastCode(kCrewSim)), "VALID");
}

TEST_F(HttpSignIn, CodesPerSimAreCappedPerDay)
{
    // Goes two sign-ins past the cap. Each password step must still answer the ID, so reaching the
    // cap shows only in the number of texts.
    for (int i = 0; i < SignInService::kMaxCodesPerDay + 2; ++i) {
        server_.clock().advance(SignInService::kResendIntervalSeconds);
        ASSERT_EQ(login("Seafarer#2024"), "10021");
    }
    EXPECT_EQ(server_.sms().count(), static_cast<std::size_t>(SignInService::kMaxCodesPerDay));
    const auto refused = call("MobileAppResendCode", {{"sim_number", kCrewSim}});
    EXPECT_EQ(refused.status, 429);
    // The status is the same as for a resend that comes too soon; only the text tells the daily
    // cap from the wait.
    EXPECT_NE(refused.body.find("Too many codes"), std::string::npos);
    server_.clock().advance(SignInService::kDaySeconds);
    ASSERT_EQ(login("Seafarer#2024"), "10021");
    EXPECT_EQ(server_.sms().count(), SignInService::kMaxCodesPerDay + 1u);
}

TEST_F(HttpSignIn, PinLocksAfterFiveWrongTriesForFifteenMinutes)
{
    // The PIN has a count and lock of its own, reached here without any password step.
    for (int i = 0; i < SignInService::kMaxGuesses; ++i) EXPECT_EQ(validatePin("9999"), "false");
    EXPECT_EQ(validatePin("1234"), "false") << "locked: even the right PIN is refused";
    server_.clock().advance(SignInService::kLockSeconds + 1);
    EXPECT_EQ(validatePin("1234"), "true");
}

// Refusals are answers with a reason the app shows, never an error status it would read as a
// lost connection; a refused change leaves the PIN as it was.
TEST_F(HttpSignIn, PinChangeNeedsARecentPinCheckAndANonDefaultFourDigitPin)
{
    // Joins response and message with a space, so an accepted change, which has no message, reads
    // "true " with the space at its end.
    const auto change = [&](const std::string& pin) {
        const auto reply = call("UpdatePIN", {{"simsource", kCrewSim}, {"pincode", pin}});
        EXPECT_EQ(reply.status, 200) << pin;
        const XmlAnswer answer(reply.body);
        return answer.text("response") + " " + answer.text("message");
    };
    EXPECT_EQ(change("4321"), "false " + std::string(People::kPinCheckExpired));
    ASSERT_EQ(validatePin("1234"), "true");
    EXPECT_EQ(change("1234"), "false " + std::string(SignInService::kNewPinIsDefault));
    // "12a4" and "12 4" have the right length, so a check of the length alone would let them
    // through.
    for (const char* bad : {"12a4", "123", "12345", "12 4"})
        EXPECT_EQ(change(bad), "false " + std::string(SignInService::kNewPinNotFourDigits)) << bad;
    EXPECT_EQ(validatePin("1234"), "true") << "refusals change nothing";
    EXPECT_EQ(change("4321"), "true ");
    EXPECT_EQ(validatePin("1234"), "false");
    EXPECT_EQ(validatePin("4321"), "true");
    // The last right PIN check was just above, so this is one second beyond the grant it opened.
    server_.clock().advance(People::kPinGrantSeconds + 1);
    EXPECT_EQ(change("5678"), "false " + std::string(People::kPinCheckExpired));
    EXPECT_EQ(validatePin("4321"), "true");
}

TEST_F(HttpSignIn, PayslipAndReloadNeedARecentPinCheck)
{
    // 403 and not 401: the session is good, only the PIN check is missing.
    EXPECT_EQ(call("GetPayrollInfo", {{"simsource", kCrewSim}}).status, 403);
    ASSERT_EQ(validatePin("1234"), "true");
    EXPECT_EQ(call("GetPayrollInfo", {{"simsource", kCrewSim}}).status, 200);
    // Written out instead of taken from a constant, so a payslip grant lengthened beyond ten
    // minutes fails here.
    server_.clock().advance(10 * 60);
    EXPECT_EQ(call("GetPayrollInfo", {{"simsource", kCrewSim}}).status, 403);
}

TEST_F(HttpSignIn, SecretQueriesAreKeptOutOfTheAccessLog)
{
    for (const char* operation : {"GetUsernamePassword", "GetValidateSimCardWithCode", "GetValidatePIN", "UpdatePIN"})
        EXPECT_TRUE(server_.router().hasSecretQuery(kVrds + operation)) << operation;
    // The check must ignore case, or a request spelled this way would put its PIN in the log.
    EXPECT_TRUE(server_.router().hasSecretQuery("/quorlinvrdswebapi/api/mobileapp/getvalidatepin"));
    // The counter-example: without it, a check that answers true for everything would pass.
    EXPECT_FALSE(server_.router().hasSecretQuery(kVrds + "GetPayrollInfo"));
}

}  // namespace
}  // namespace velmora::test
