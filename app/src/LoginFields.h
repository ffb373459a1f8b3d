#pragma once
// The login fields panel of the login page: username, masked password, remember-me, the
// account-creation link and the sign-in button. The fields start with their placeholders
// from the layout; a field that still holds its placeholder counts as empty.

#include "platform/display/Symbol.h"

#include <functional>
#include <string>

namespace platform {
class TextField;
}

class LoginFields : public platform::Symbol {
public:
    static constexpr const char* usernamePlaceholder = "Username";
    static constexpr const char* passwordPlaceholder = "Password";
    enum RememberLook { Ticked = 1, Unticked = 2 };

    // Run by a press on the sign-in button.
    void setSigninHandler(std::function<void()> handler) { onSignin_ = std::move(handler); }

    platform::TextField& username() const { return *username_; }
    platform::TextField& password() const { return *password_; }
    bool rememberMe() const;

protected:
    void built() override;

private:
    void pressPassword();
    void toggleRememberMe();

    platform::TextField* username_ = nullptr;
    platform::TextField* password_ = nullptr;
    platform::Symbol* rememberMe_ = nullptr;
    std::function<void()> onSignin_;
};
