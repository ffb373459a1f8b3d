#include "ui/MainContainer.h"

#include "Globals.h"
#include "SoftKeyboard.h"
#include "network/ServerAccess.h"
#include "platform/Services.h"
#include "platform/display/Stage.h"
#include "ui/DialogBox.h"
#include "ui/PinValidator.h"
#include "ui/ScreenContainer.h"
#include "ui/SoftNumpad.h"
#include "ui/TouchPointer.h"
#include "ui/screens/login/LoginScreen.h"

MainContainer::MainContainer()
{
    Globals::mainContainer = this;
    ServerAccess::setSessionEndedHandler([this] { endSession(); });
    SoftNumpad::setClosedHandler([this] { resetY(); });
    PinValidator::setPrivateHost(this);
    softKeyboard_ = std::make_shared<SoftKeyboard>();
    addChild(softKeyboard_);
    measureKeyboard_ = platform::services().keyboardHeight.get();
    on(platform::EventType::Added, [this](platform::Event&) { firstShown(); });
}

MainContainer::~MainContainer()
{
    if (const auto st = listenedStage_.lock())
        for (const auto id : stageListeners_) st->off(id);
    if (Globals::mainContainer != this) return;
    Globals::mainContainer = nullptr;
    ServerAccess::setSessionEndedHandler(nullptr);
    SoftNumpad::setClosedHandler(nullptr);
    PinValidator::setPrivateHost(nullptr);
}

void MainContainer::firstShown()
{
    if (started_) return;
    started_ = true;
    on(platform::EventType::Frame, [this](platform::Event&) { tick(); });
    // Keyboard events bubble from the focused field up to the stage, wherever the field lies.
    auto* st = stage();
    listenedStage_ = st->weak_from_this();
    stageListeners_ = {
        st->on(platform::EventType::KeyboardActivate,
               [this](platform::Event&) {
                   if (activationSeen_) return;
                   activationSeen_ = true;
                   keyboardAcquired_ = 1;
               }),
        st->on(platform::EventType::KeyboardDeactivate, [this](platform::Event&) { resetY(); }),
    };
    showLoginPage();
}

void MainContainer::leavePage()
{
    if (loginScreen_) removeChild(loginScreen_.get());
    if (screenContainer_) removeChild(screenContainer_.get());
    loginScreen_.reset();
    screenContainer_.reset();
}

void MainContainer::showLoginPage()
{
    leavePage();
    page_ = Page::Login;
    if (auto* st = stage()) st->setBackgroundColor(LoginScreen::background);
    loginScreen_ = std::make_shared<LoginScreen>();
    loginScreen_->setAppPageHandler([this] { showAppPage(); });
    // Pages lie beneath the soft keyboard component, which stays the container's top child.
    addChildAt(loginScreen_, 0);
}

void MainContainer::showAppPage()
{
    leavePage();
    page_ = Page::App;
    screenContainer_ = std::make_shared<ScreenContainer>();
    screenContainer_->setLoggedOutHandler([this] { showLoginPage(); });
    addChildAt(screenContainer_, 0);
}

// The person did not choose to leave: what they wrote and could not send yet waits for their
// next sign-in.
void MainContainer::endSession()
{
    ScreenContainer::forgetUser(ScreenContainer::Unsent::Keep);
    showLoginPage();
    // The numpad and keyboard may be typing into a field of the page that is gone.
    if (Globals::softNumpad) Globals::softNumpad->dismiss();
    resetY();
    if (!Globals::dialogBox) return;
    // A question left open would act for the user who is gone.
    Globals::dialogBox->dismiss();
    Globals::dialogBox->displayMessage(ServerAccess::sessionEndedMessage);
}

void MainContainer::resetY()
{
    keyboardAcquired_ = 2;
    if (auto* st = stage()) st->setFocus(nullptr);
}

void MainContainer::getKeyboardHeight()
{
    if (!measureKeyboard_) return;
    const auto reading = measureKeyboard_->height();
    // Only the first two non-zero readings of a run are kept; zero and failures are ignored.
    if (!reading || *reading == 0 || ctr_ >= 2) return;
    Globals::keyboardHeight = *reading;
    ++ctr_;
}

void MainContainer::rippleStep()
{
    if (auto* st = stage(); st && Globals::touchPointer) Globals::touchPointer->advance(st->pointer());
}

void MainContainer::tick()
{
    rippleStep();
    if (keyboardAcquired_ == 1) getKeyboardHeight();
    if (Globals::softKeyboard) Globals::softKeyboard->update();
    if (Globals::softNumpad) Globals::softNumpad->update();
}
