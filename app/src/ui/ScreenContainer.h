#pragma once
// The app page: the top bar with the title and the menu button, the sidebar, the shared PIN
// prompt, and one module screen at a time beneath them. It maps the module chosen in the
// sidebar to what it opens (a screen, a crew-record query, a web page, the log-out question or
// "Feature coming soon") and carries out the log-out.

#include "platform/display/Container.h"
#include "platform/display/Symbol.h"

#include <functional>
#include <memory>
#include <string>

class PinValidator;
class Sidebar;
struct SidebarEvent;
namespace platform {
class TextField;
}

class ScreenContainer : public platform::Container {
public:
    // Each state shows one module screen, created on entry and removed on leaving.
    enum class State {
        Empty,
        News,
        Messenger,
        Promotions,
        MobileReload,
        Links,
        MonthlyTransactions,
        TravelInfo,
        DocumentChecklist,
        Shopping,
        USVisa,
        Careers,
        Help,
        Subscriptions,
    };

    static constexpr const char* layoutName = "ScreenContainer";
    static constexpr const char* firstTitle = "News And Updates";
    static constexpr const char* logOutQuestion = "Are you sure you want to log out?";
    static constexpr const char* comingSoon = "Feature coming soon";
    static constexpr const char* imageCacheFolder = "cache/images/";

    ScreenContainer();
    ~ScreenContainer() override;

    // The dispatch; without an event it opens the news screen, as at the start of the page.
    void onSidebarItemSelect(SidebarEvent* event = nullptr);
    // Forgets the user, then turns to the login page.
    void logOut();
    // Turns to the login page after a log-out; the main container installs it.
    void setLoggedOutHandler(std::function<void()> handler) { loggedOutHandler_ = std::move(handler); }
    // Empties the user's tables and the picture cache and forgets the session token. The
    // user's unsent messages may be kept for the same person's next sign-in.
    enum class Unsent { Drop, Keep };
    static void forgetUser(Unsent unsent = Unsent::Drop);
    // The question before a log-out: it says how many of the user's messages would be lost.
    static std::string logOutQuestionFor(int unsent);

    State state() const { return state_; }
    platform::Element* currentScreen() const { return screen_.get(); }
    const std::string& title() const;
    Sidebar& sidebar() const { return *sidebar_; }
    platform::Symbol& topBar() const { return *topBar_; }

private:
    void setUp();
    void dispatch(int id, const std::string& name);
    void enterState(State state, const std::string& title);
    void enterFeed(State state, const std::string& title, const char* latestEntry);
    platform::ElementPtr createScreen(State state) const;
    void setTitle(const std::string& title);
    void askLogOut();
    static void emptyImageCache();

    std::shared_ptr<platform::Symbol> shell_;
    std::shared_ptr<platform::Container> screens_;
    platform::Symbol* topBar_ = nullptr;
    platform::TextField* txtTitle_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    PinValidator* pinValidator_ = nullptr;
    State state_ = State::Empty;
    platform::ElementPtr screen_;
    std::function<void()> loggedOutHandler_;
    int sidebarListener_ = 0;
    bool setUpDone_ = false;
};
