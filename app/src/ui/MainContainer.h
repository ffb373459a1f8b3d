#pragma once
// The root container: shows the login page or the app page, runs the per-frame duties
// (touch ripple, keyboard measuring, the soft keyboard's and numpad's ticks) and owns the
// soft keyboard component.

#include "platform/display/Container.h"

#include <memory>
#include <vector>

namespace platform {
class KeyboardHeight;
}
class LoginScreen;
class ScreenContainer;
class SoftKeyboard;

class MainContainer : public platform::Container {
public:
    enum class Page { Login, App };

    MainContainer();
    ~MainContainer() override;

    Page page() const { return page_; }
    void showLoginPage();
    void showAppPage();
    // The server refused the session: the log-out, then the message saying why.
    void endSession();

    LoginScreen* loginScreen() const { return loginScreen_.get(); }
    ScreenContainer* screenContainer() const { return screenContainer_.get(); }

    // Ends keyboard measuring and clears the input focus (closing the platform keyboard).
    void resetY();
    void getKeyboardHeight();

    int keyboardAcquired() const { return keyboardAcquired_; }
    int ctr() const { return ctr_; }

private:
    void firstShown();
    void tick();
    void rippleStep();
    void leavePage();

    Page page_ = Page::Login;
    std::shared_ptr<LoginScreen> loginScreen_;
    std::shared_ptr<ScreenContainer> screenContainer_;
    std::shared_ptr<SoftKeyboard> softKeyboard_;
    platform::KeyboardHeight* measureKeyboard_ = nullptr;
    int keyboardAcquired_ = 0;
    int ctr_ = 0;
    bool activationSeen_ = false;
    bool started_ = false;
    // The stage outlives the container: its keyboard listeners are removed with it.
    std::weak_ptr<platform::Element> listenedStage_;
    std::vector<platform::ListenerId> stageListeners_;
};
