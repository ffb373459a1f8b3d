#include "LoginFields.h"

#include "Settings.h"
#include "platform/Services.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

using platform::Event;
using platform::EventType;
using platform::TextField;

namespace {

void clearPlaceholder(TextField& field, const char* placeholder)
{
    if (field.text() == placeholder) field.setText("");
}

}  // namespace

void LoginFields::built()
{
    username_ = &part<TextField>("txtUsername");
    password_ = &part<TextField>("txtPassword");
    rememberMe_ = &part<platform::Symbol>("chkRememberMe");
    username_->setType(TextField::Type::Input);
    password_->setType(TextField::Type::Input);
    rememberMe_->gotoLook(Ticked);

    username_->on(EventType::Press, [this](Event&) { clearPlaceholder(*username_, usernamePlaceholder); });
    password_->on(EventType::Press, [this](Event&) { pressPassword(); });
    part("btnRememberMe").on(EventType::Press, [this](Event&) { toggleRememberMe(); });
    // Account creation happens on the agency's web page; the app only opens it.
    part("btnCreateAccount").on(EventType::Press, [](Event&) {
        platform::services().browser->open(Settings::accountCreationUrl());
    });
    part("btnSignin").on(EventType::Press, [this](Event&) {
        if (onSignin_) onSignin_();
    });
    // Enter moves from the username to the password, as a press there would, and signs in
    // from the password.
    username_->on(EventType::EnterKey, [this](Event&) {
        if (auto* st = stage()) st->setFocus(password_);
        pressPassword();
    });
    password_->on(EventType::EnterKey, [this](Event&) {
        if (onSignin_) onSignin_();
    });
}

bool LoginFields::rememberMe() const
{
    return rememberMe_->currentLook() == Ticked;
}

void LoginFields::pressPassword()
{
    // Typed text keeps the look the field has now.
    password_->setDefaultTextFormat(password_->textFormat());
    clearPlaceholder(*password_, passwordPlaceholder);
}

void LoginFields::toggleRememberMe()
{
    rememberMe_->gotoLook(rememberMe() ? Unticked : Ticked);
}
