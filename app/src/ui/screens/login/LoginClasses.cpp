/*
 * Registers a factory for each sign-in class under its layout name; this has to happen before
 * LoginScreen::buildPage asks for its LoginFields and SimValidator parts.
 */
#include "ui/screens/login/LoginClasses.h"

#include "LoginFields.h"
#include "SimValidator.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/PinValidator.h"

void registerLoginClasses()
{
    using platform::LayoutLibrary;
    LayoutLibrary::registerClass("LoginFields", [] { return std::make_shared<LoginFields>(); });
    LayoutLibrary::registerClass("SimValidator", [] { return std::make_shared<SimValidator>(); });
    LayoutLibrary::registerClass("PinValidator", [] { return std::make_shared<PinValidator>(); });
}
