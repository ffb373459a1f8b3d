#pragma once
// The login page's screen. When first added to the display it either restores the remembered
// user (one stored row, with its session token) and goes on to the app page, or offers the
// sign-in: username and password, the SMS code sent to the phone on record (whose check issues
// the session token), the privacy policy, the module list, remember-me, the Velmora Team's
// welcome message, then the app page.
//
// Server answers may arrive after the screen has left the display (a log-out, a restart):
// every callback holds the screen only weakly and does nothing once it is gone.

#include "platform/display/Symbol.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class LoginFields;
class SimValidator;

class LoginScreen : public platform::Container {
public:
    static constexpr platform::Color background = 0x286185;

    LoginScreen();
    ~LoginScreen() override;

    // Session restore or the sign-in page; runs once, when the screen is first added.
    void init();
    // Sign-in with the fields' contents.
    void onSignin();
    // Checks the entered SMS code, then policy, module list, storing and entry.
    void onValidateConfirm();
    // Asks the server to send the code again; ignored while an earlier resend runs.
    void resend();
    void showSimValidator(const std::string& phoneNumber);
    void showNumpad();
    // The Velmora Team contact and its unread welcome message.
    void insertWelcomeMessage();

    // Turns to the app page once the user is in; the main container installs it.
    void setAppPageHandler(std::function<void()> handler) { appPageHandler_ = std::move(handler); }

    bool isBusy() const { return isBusy_; }
    LoginFields& fields() const { return *fields_; }
    SimValidator& simValidator() const { return *simValidator_; }

private:
    void buildPage();
    bool restoreSession();
    void showSigninPage();
    void onLoginAnswer(const std::string& answer);
    void onCodeAnswer(const std::string& answer);
    void fetchPrivacyPolicy();
    void onPolicyAnswer(const std::string& answer);
    void enterApp();
    void onModulesLoaded();
    void rememberUser();
    void openAppPage();

    // A callback that runs `f` only while this screen is alive.
    template <class... Args>
    std::function<void(Args...)> guarded(std::type_identity_t<std::function<void(Args...)>> f);

    std::shared_ptr<platform::Symbol> page_;
    platform::Element* background_ = nullptr;
    LoginFields* fields_ = nullptr;
    SimValidator* simValidator_ = nullptr;
    std::function<void()> appPageHandler_;
    bool initialised_ = false;
    bool isBusy_ = false;
};
