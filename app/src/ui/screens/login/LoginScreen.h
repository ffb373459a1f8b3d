#pragma once
// The login page's screen: restores the remembered user or offers sign-in.
// FIXME: shows the page artwork only; sign-in arrives with the login work.

#include "platform/display/Container.h"

class LoginScreen : public platform::Container {
public:
    LoginScreen();
    ~LoginScreen() override;
};
