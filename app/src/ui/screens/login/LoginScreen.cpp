#include "ui/screens/login/LoginScreen.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"

LoginScreen::LoginScreen()
{
    on(platform::EventType::Added, [this](platform::Event&) {
        if (numChildren() > 0) return;
        auto page = platform::LayoutLibrary::instance().create("LoginPage");
        page->setScale(Globals::screenWidth / page->designWidth());
        addChild(page);
    });
}

LoginScreen::~LoginScreen() = default;
