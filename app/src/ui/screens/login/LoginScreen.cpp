/*
 * Carries a user from first display to the app page, either from the stored row or through a chain
 * of server calls in which a good answer opens the next step and a failed one ends in a message.
 * The chain runs onSignin, onLoginAnswer, onValidateConfirm, onCodeAnswer, onPolicyAnswer,
 * enterApp, onModulesLoaded. What a step learns goes into Globals, where later steps read it. The
 * user row is written only in onModulesLoaded, so an abandoned attempt leaves nobody remembered.
 */
#include "ui/screens/login/LoginScreen.h"

#include "Globals.h"
#include "LoginFields.h"
#include "RecordOwner.h"
#include "Settings.h"
#include "SimValidator.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/SoftNumpad.h"

#include <cctype>

namespace {

namespace Api = CrewRecordsApi;

const char* const signinTitle = "Sign in";
const char* const policyTitle = "Privacy Policy";

constexpr const char* kSelectUser = "SELECT * FROM user_info";
// Read apart, with "" for empty: the user's other fields read empty values as "0".
constexpr const char* kSelectToken = "SELECT session_token FROM user_info";
constexpr const char* kDeleteUsers = "DELETE FROM user_info";
constexpr const char* kInsertUser =
    "INSERT INTO user_info (control_id, phone_number, user_type, subscribed, fleet_code, status_code, session_token) "
    "VALUES (:control_id, :phone_number, :user_type, :subscribed, :fleet_code, :status_code, :session_token)";
// The Velmora Team row is replaced, not added again: a user who is not remembered signs in on
// every start, and a second row would show the team twice in the messenger.
constexpr const char* kDeleteTeamContact = "DELETE FROM contact_list WHERE control_id = :control_id";
constexpr const char* kInsertTeamContact =
    "INSERT INTO contact_list (control_id, name, can_reply, image_url) VALUES (:control_id, :name, 0, :image_url)";
// Messages kept from a session the server ended belong to that person only.
constexpr const char* kDropOthersUnsent =
    "DELETE FROM messages WHERE datetime_uploaded IS NULL AND sender_cid <> :control_id";
// The row carries an upload time, so kDropOthersUnsent, which looks for NULL there, leaves it
// alone at the next sign-in.
constexpr const char* kInsertWelcome =
    "INSERT INTO messages (receiver_cid, sender_cid, message, datetime, datetime_uploaded, read) "
    "VALUES (:receiver_cid, :sender_cid, :message, DATETIME('NOW'), DATETIME('NOW'), 0)";

const char* const teamId = "100";
const char* const teamName = "Velmora Team";
const char* const welcomeText = "Hello, welcome to Velmora! ";

std::string crewRecords(std::string_view operation)
{
    return Globals::VRDSAPIURL + std::string(operation);
}

// The server's "0" user type is an allottee.
std::string userType(const std::string& value)
{
    return value == "0" ? "2" : value;
}

// The token goes into a request header: only the characters a bearer token may hold, so an
// answer cannot add a header line of its own.
bool wellFormedToken(const std::string& token)
{
    constexpr std::size_t longest = 512;
    if (token.empty() || token.size() > longest) return false;
    // Length of the token without its trailing '=' signs: for "ab==" the last other character is
    // at index 1, so padding is 2 and the loop checks just "ab". An '=' further forward falls
    // inside that range and is refused.
    const std::size_t padding = token.find_last_not_of('=') + 1;
    // A token of nothing but '=' gives npos, and npos + 1 wraps to 0.
    if (padding == 0) return false;
    for (std::size_t i = 0; i < padding; ++i) {
        // std::isalnum is undefined for a negative char, hence the unsigned copy.
        const auto c = static_cast<unsigned char>(token[i]);
        if (!std::isalnum(c) && c != '-' && c != '.' && c != '_' && c != '~' && c != '+' && c != '/') return false;
    }
    return true;
}

const char* const unreachable =
    "Unable to connect to Corvalen servers, please check your network connection and try again.";

// Without a dialog box the message is dropped, so callers cannot rely on the user having seen it.
void say(const std::string& message, const std::string& title = "")
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message, title);
}

void dismissNumpad()
{
    if (Globals::softNumpad) Globals::softNumpad->dismiss();
}

}  // namespace

LoginScreen::LoginScreen()
{
    // Added can come again when the screen is put back on the display; the flag keeps a second
    // arrival from building the page twice.
    on(platform::EventType::Added, [this](platform::Event&) {
        if (initialised_) return;
        initialised_ = true;
        init();
    });
}

LoginScreen::~LoginScreen() = default;

// type_identity_t keeps f out of template deduction, so a lambda converts to std::function and the
// caller names the argument types, as in guarded<const std::string&>. With plain deduction a
// lambda would not match.
template <class... Args>
std::function<void(Args...)> LoginScreen::guarded(std::type_identity_t<std::function<void(Args...)>> f)
{
    // weak_from_this gives an empty pointer until a shared_ptr owns the screen, and a callback
    // made then would never run f; guarded must therefore not be called from the constructor.
    std::weak_ptr<platform::Element> self = weak_from_this();
    return [self, f = std::move(f)](Args... args) {
        // Held for the whole call: entering the app removes this screen from inside it.
        if (const auto alive = self.lock()) f(std::forward<Args>(args)...);
    };
}

void LoginScreen::init()
{
    buildPage();
    if (restoreSession()) return;
    showSigninPage();
}

void LoginScreen::buildPage()
{
    page_ = platform::LayoutLibrary::instance().create("LoginScreen");
    background_ = &page_->part("background");
    fields_ = &page_->part<LoginFields>("fields");
    simValidator_ = &page_->part<SimValidator>("simValidator");
    // The panels are scaled, not page_ itself: a page designed 640 wide on a 960 pixel screen
    // gives them a factor of 1.5. The scale comes first because the bottom-edge positions below
    // use the panels' heights.
    const double scale = Globals::screenWidth / page_->designWidth();
    for (platform::Element* panel :
         {background_, static_cast<platform::Element*>(fields_), static_cast<platform::Element*>(simValidator_)})
        panel->setScale(scale);
    // The panels rest on the bottom edge; the SMS-code panel covers the fields when it opens.
    fields_->setY(Globals::screenHeight - fields_->height());
    simValidator_->setY(Globals::screenHeight - simValidator_->height());
    simValidator_->setVisible(false);
    addChild(page_);
}

bool LoginScreen::restoreSession()
{
    const SqlRows rows = Globals::executeSQL(kSelectUser);
    if (rows.size() != 1) return false;
    const SqlRow& user = rows.front();
    // A user remembered before sessions existed has no token: signed out.
    const SqlRows tokens = Globals::executeSQL(kSelectToken, "");
    const std::string token = tokens.empty() ? std::string() : tokens.front()["session_token"];
    // Checked before the first assignment to Globals, so a refused row leaves no half-restored
    // user behind.
    if (!wellFormedToken(token)) return false;
    Globals::session_token = token;
    Globals::controlID = user["control_id"];
    Globals::smsNumber = user["phone_number"];
    // An empty stored user_type is read as "0" and so becomes "2"; a value already mapped passes
    // unchanged.
    Globals::isCrew = userType(user["user_type"]);
    Globals::subscribed = user["subscribed"];
    Globals::fleet_code = user["fleet_code"];
    Globals::status_code = user["status_code"];
    RecordOwner::claim(Globals::controlID, true);
    fields_->setVisible(false);
    // A remembered user enters the app even when the module list cannot be fetched.
    const auto enter = guarded<>([this] { openAppPage(); });
    Globals::configureModules(enter, enter);
    return true;
}

void LoginScreen::showSigninPage()
{
    if (auto* st = stage()) st->setBackgroundColor(background);
    // Zero rows, a damaged table of several or a user without a token: nobody is remembered any more.
    Globals::executeSQL(kDeleteUsers);
    fields_->setSigninHandler([this] { onSignin(); });
    simValidator_->setConfirmHandler([this] { onValidateConfirm(); });
    simValidator_->setResendHandler([this] { resend(); });
}

void LoginScreen::onSignin()
{
    const std::string& username = fields_->username().text();
    const std::string& password = fields_->password().text();
    if (username == LoginFields::usernamePlaceholder) return say("Please enter your username", signinTitle);
    if (password == LoginFields::passwordPlaceholder) return say("Please enter your password", signinTitle);
    Globals::httpGet(
        crewRecords(Api::GetUsernamePassword),
        guarded<const std::string&>([this](const std::string& answer) { onLoginAnswer(answer); }),
        [](const std::string& failure) {
            say("Cannot connect to Corvalen servers. Please check your internet connection" + failure);
        },
        "Logging in...", {{std::string(Api::Param::Username), username}, {std::string(Api::Param::Password), password}},
        true);
}

void LoginScreen::onLoginAnswer(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok()) return say("Unable to log in. Please try again later.");
    const AnswerNode login = reader.root();
    // A readable answer with no elements under its root is taken as a refusal of the name or
    // password.
    if (login.elements().empty()) return say("Invalid log in details, please try again.");
    // These values are in place before the code is checked because resend and onValidateConfirm
    // send Globals::smsNumber; nothing is stored in the database yet.
    Globals::controlID = login.child("ID").text();
    Globals::smsNumber = login.child("MobileNo").text();
    Globals::isCrew = userType(login.child("isCrew").text());
    Globals::status_code = login.child("statusCode").text();
    Globals::fleet_code = login.child("fleetCode").text();
    showSimValidator(Globals::smsNumber);
}

void LoginScreen::showSimValidator(const std::string& phoneNumber)
{
    simValidator_->open(phoneNumber);
}

void LoginScreen::showNumpad()
{
    simValidator_->showNumpad();
}

void LoginScreen::resend()
{
    if (isBusy_) return;
    // Set before the request so that a second tap is ignored. done clears it on success and
    // failure alike; a path that missed it would block further resends.
    isBusy_ = true;
    const auto done = guarded<const std::string&>([this](const std::string& message) {
        isBusy_ = false;
        say(message);
    });
    Globals::httpGet(
        crewRecords(Api::MobileAppResendCode), [done](const std::string&) { done("PIN has been resend."); },
        [done](const std::string& failure) {
            // A failure without a text would show an empty dialog.
            done(failure.empty() ? "Unable to resend the code. Please check your network connection and try again."
                                 : failure);
        },
        "", {{std::string(Api::Param::sim_number), Globals::smsNumber}}, true);
}

void LoginScreen::onValidateConfirm()
{
    Globals::httpGet(
        crewRecords(Api::GetValidateSimCardWithCode),
        guarded<const std::string&>([this](const std::string& answer) { onCodeAnswer(answer); }),
        [](const std::string&) { say(unreachable); }, "Validating code...",
        {{std::string(Api::Param::simCardNumber), Globals::smsNumber},
         {std::string(Api::Param::code), simValidator_->codeField().text()}},
        true);
}

void LoginScreen::onCodeAnswer(const std::string& answer)
{
    const AnswerReader reader(answer);
    // An answer that cannot be read says nothing about the code: it is reported like a
    // server that could not be reached, so the user tries again rather than retyping.
    if (!reader.ok()) return say(unreachable);
    const AnswerNode validation = reader.root();
    // The comparison is exact: "valid" in small letters would count as a wrong code. The number
    // pad is brought back before the message so the user can retype.
    if (validation.child("response").text() != "VALID") {
        showNumpad();
        return say("Incorrect code. Please try again.");
    }
    // Without a usable token every later request would be refused: not a sign-in.
    const std::string token = validation.child("session_token").text();
    if (!wellFormedToken(token)) return say(unreachable);
    // Kept before the policy is requested because later requests depend on it; it reaches the
    // database only through rememberUser.
    Globals::session_token = token;
    fetchPrivacyPolicy();
}

void LoginScreen::fetchPrivacyPolicy()
{
    Globals::httpGet(
        std::string(ContentApi::GetPrivacyPolicy),
        guarded<const std::string&>([this](const std::string& answer) { onPolicyAnswer(answer); }),
        [](const std::string&) { say("Cannot retrieve Data Privacy Policy", "ERROR"); }, "...");
}

void LoginScreen::onPolicyAnswer(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok()) return say("Cannot retrieve Data Privacy Policy", "ERROR");
    const std::string policy = reader.root().child("content").text();
    // No policy text means there is nothing to accept, so the dialog is skipped.
    if (policy.empty()) return enterApp();
    // Accept goes on to enterApp; Decline has an empty handler, so the chain stops there with no
    // user stored.
    if (Globals::dialogBox)
        Globals::dialogBox->yesNo3(policy, guarded<>([this] { enterApp(); }), {}, policyTitle, "Accept", "Decline");
}

// Unlike restoreSession, a fresh sign-in does not go on when the module list cannot be loaded: the
// user gets a message and stays on this screen.
void LoginScreen::enterApp()
{
    Globals::configureModules(guarded<>([this] { onModulesLoaded(); }), [] {
        say("Unable to connect to Corvalen Servers. Please try again at a later time.");
        dismissNumpad();
    });
}

void LoginScreen::onModulesLoaded()
{
    // Must come before rememberUser, which writes this value into the stored row.
    Globals::subscribed = "true";
    RecordOwner::claim(Globals::controlID, false);
    if (fields_->rememberMe()) rememberUser();
    Globals::executeSQL(kDropOthersUnsent, "0", {{":control_id", Globals::controlID}});
    insertWelcomeMessage();
    dismissNumpad();
    // Comes last because entering the app can remove this screen, and the steps above still work
    // on it.
    openAppPage();
}

void LoginScreen::openAppPage()
{
    if (appPageHandler_) appPageHandler_();
}

// showSigninPage emptied user_info at the start of this sign-in, so the insert leaves exactly one
// row, the count restoreSession demands. A second insert would send the user back to the sign-in
// page on the next start.
void LoginScreen::rememberUser()
{
    Globals::executeSQL(kInsertUser, "0",
                        {{":control_id", Globals::controlID},
                         {":phone_number", Globals::smsNumber},
                         {":user_type", Globals::isCrew},
                         {":subscribed", Globals::subscribed},
                         {":fleet_code", Globals::fleet_code},
                         {":status_code", Globals::status_code},
                         {":session_token", Globals::session_token}});
}

void LoginScreen::insertWelcomeMessage()
{
    // The delete has to precede the insert: both use the same control_id, so the other order would
    // remove the new row as well.
    Globals::executeSQL(kDeleteTeamContact, "0", {{":control_id", std::string(teamId)}});
    Globals::executeSQL(kInsertTeamContact, "0",
                        {{":control_id", std::string(teamId)},
                         {":name", std::string(teamName)},
                         {":image_url", Settings::velmoraTeamAvatarUrl()}});
    Globals::executeSQL(kInsertWelcome, "0",
                        {{":receiver_cid", Globals::controlID},
                         {":sender_cid", std::string(teamId)},
                         {":message", std::string(welcomeText)}});
}
