/*
 * Builds the app page from its layout and does its main set-up when it is added to the display: it
 * fits the bars to the screen, loads the sidebar and opens the first module. From then on a
 * sidebar choice runs through onSidebarItemSelect() to dispatch(), whose table leads to
 * enterState(), a query, the browser or the log-out question. enterState() changes state_ and
 * screen_ together, so one module screen is held at a time. A confirmed log-out clears the stored
 * user data first and calls the handler last.
 */
#include "ui/ScreenContainer.h"

#include "Globals.h"
#include "Settings.h"
#include "platform/Services.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/CrewRecordQuery.h"
#include "ui/DialogBox.h"
#include "ui/PinValidator.h"
#include "ui/screens/careers/CareersScreen.h"
#include "ui/screens/documentChecklist/DocumentChecklistScreen.h"
#include "ui/screens/help/HelpScreen.h"
#include "ui/screens/links/LinksScreen.h"
#include "ui/screens/mercavo/MercavoScreen.h"
#include "ui/screens/messenger/Contacts.h"
#include "ui/screens/messenger/MessengerScreen.h"
#include "ui/screens/mobileReload/MobileReloadScreen.h"
#include "ui/screens/monthlyTransactions/MonthlyTransactionsScreen.h"
#include "ui/screens/news/NewsScreen.h"
#include "ui/screens/promotions/PromotionsScreen.h"
#include "ui/screens/subscriptions/SubscriptionsScreen.h"
#include "ui/screens/travelInfo/TravelInfoScreen.h"
#include "ui/screens/usVisa/USVisaScreen.h"
#include "ui/sidebar/Sidebar.h"
#include "ui/sidebar/SidebarItem.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

using platform::Event;
using platform::EventType;

namespace {

// The user's tables, emptied at log-out in this order; the cache store stays. Messages go
// after user_info, whole or but for the unsent ones.
constexpr const char* kLogOutStatements[] = {"DELETE FROM module_list", "DELETE FROM user_info"};
constexpr const char* kDeleteMessages = "DELETE FROM messages";
// With controlID 42, a row without an upload date and with sender 42 stays; an uploaded row, or
// one from sender 7, goes.
constexpr const char* kDeleteAllButUnsent =
    "DELETE FROM messages WHERE NOT (datetime_uploaded IS NULL AND sender_cid = :me)";
constexpr const char* kLaterStatements[] = {"DELETE FROM contact_list", "DELETE FROM read_greetings"};
// Uses the same condition as kDeleteAllButUnsent, so the number in the log-out question is that of
// the messages Unsent::Keep would have spared. Change both together.
constexpr const char* kCountUnsent =
    "SELECT COUNT(*) AS n FROM messages WHERE datetime_uploaded IS NULL AND sender_cid = :me";

}  // namespace

// Finds the layout's parts and registers listeners; what needs the stage or the screen size waits
// for the Added event. The plain part pointers point into shell_, which this object holds for as
// long as it lives.
ScreenContainer::ScreenContainer()
    : shell_(platform::LayoutLibrary::instance().create(layoutName)), screens_(std::make_shared<platform::Container>())
{
    topBar_ = &shell_->part<platform::Symbol>("topBar");
    txtTitle_ = &shell_->part<platform::TextField>("topBar/txtTitle");
    sidebar_ = &shell_->part<Sidebar>("sidebar");
    pinValidator_ = &shell_->part<PinValidator>("pinValidator");
    screens_->setName("screens");
    // Module screens lie beneath the top bar, the sidebar and the PIN prompt.
    addChild(screens_);
    addChild(shell_);
    on(EventType::Added, [this](Event&) { setUp(); });
    // The sidebar's callback captures a plain this, so it is taken off when the page leaves the
    // display. Zeroing the id keeps a second Removed event from taking it off twice.
    on(EventType::Removed, [this](Event&) {
        if (sidebarListener_) sidebar_->offItemSelected(sidebarListener_);
        sidebarListener_ = 0;
    });
}

ScreenContainer::~ScreenContainer() = default;

const std::string& ScreenContainer::title() const
{
    return txtTitle_->text();
}

void ScreenContainer::setUp()
{
    // A second pass would measure a bar that is already fitted to the screen, and Globals::scale
    // would come out as 1.
    if (setUpDone_) return;
    setUpDone_ = true;
    if (auto* st = stage()) st->setBackgroundColor(0xFFFFFF);

    // Taken before the bar is resized: a bar 540 wide on a screen 1080 wide gives scale 2. Copying
    // scaleX to scaleY afterwards keeps the bar's proportions.
    Globals::scale = Globals::screenWidth / topBar_->width();
    topBar_->setWidth(Globals::screenWidth);
    topBar_->setScaleY(topBar_->scaleX());
    pinValidator_->setWidth(Globals::screenWidth);
    pinValidator_->setScaleY(pinValidator_->scaleX());
    // Read after the scaling, because enterState() places the module screens by this height and
    // windowHeight is what remains below the bar.
    Globals::topBarHeight = topBar_->height();
    Globals::windowHeight = Globals::screenHeight - topBar_->height();
    // The sidebar is fitted the other way round: its height fills the screen and its width
    // follows.
    sidebar_->setHeight(Globals::screenHeight);
    sidebar_->setScaleX(sidebar_->scaleY());

    sidebar_->loadModules();
    sidebarListener_ = sidebar_->onItemSelected([this](SidebarEvent& e) { onSidebarItemSelect(&e); });
    topBar_->part("hamburger").on(EventType::Release, [this](Event&) { sidebar_->toggle(); });
    // Comes last, as the news screen it opens is placed by Globals::topBarHeight.
    onSidebarItemSelect();
}

void ScreenContainer::onSidebarItemSelect(SidebarEvent* event)
{
    // An event without vars is treated like no event at all and opens the news through id 1.
    if (event && event->vars)
        dispatch(event->vars->id, event->vars->txtTitle);
    else
        dispatch(1, firstTitle);
}

// The dispatch table: the first row whose ids (and user type, where given) match is run.
void ScreenContainer::dispatch(int id, const std::string& name)
{
    using Action = std::function<void(ScreenContainer&, const std::string&)>;
    struct Route {
        std::vector<int> ids;
        const char* userType;  // isCrew that the row needs, or nullptr for any
        Action action;
    };
    const auto enter = [](State state) {
        return [state](ScreenContainer& s, const std::string& n) { s.enterState(state, n); };
    };
    const auto query = [](CrewRecordQuery::Kind kind) {
        return [kind](ScreenContainer&, const std::string&) { CrewRecordQuery::start(kind); };
    };
    // Built once and shared by all containers, so no action may capture a container; each gets the
    // current one as an argument when it runs.
    static const std::vector<Route> routes = {
        {{1, 21},
         nullptr,
         [](ScreenContainer& s, const std::string& n) { s.enterFeed(State::News, n, "latest_news"); }},
        {{4, 24}, nullptr, enter(State::Links)},
        // The messenger opens once the contacts are refreshed, with the stored ones when that fails.
        {{3, 23},
         nullptr,
         [](ScreenContainer& s, const std::string& n) {
             // The refresh may finish after this page is gone; lock() then gives null and nothing
             // opens. The title is captured by value because the reference would not outlast the
             // call.
             std::weak_ptr<platform::Element> self = s.weak_from_this();
             const auto open = [self, n] {
                 if (auto p = std::static_pointer_cast<ScreenContainer>(self.lock()))
                     p->enterState(State::Messenger, n);
             };
             Contacts::updateContactList(open, open);
         }},
        {{2, 22},
         nullptr,
         [](ScreenContainer& s, const std::string& n) { s.enterFeed(State::Promotions, n, "latest_promotion"); }},
        {{-1},
         nullptr,
         [](ScreenContainer& s, const std::string& n) { s.enterFeed(State::Careers, n, "latest_career"); }},
        {{6}, "1", query(CrewRecordQuery::Kind::Payslip)},
        {{26}, "2", query(CrewRecordQuery::Kind::Allotment)},
        {{10}, nullptr, query(CrewRecordQuery::Kind::PDOS)},
        {{9}, nullptr, query(CrewRecordQuery::Kind::PEME)},
        {{8}, nullptr, query(CrewRecordQuery::Kind::FinalBriefing)},
        {{11}, nullptr, query(CrewRecordQuery::Kind::JoiningInfo)},
        {{14}, nullptr, enter(State::DocumentChecklist)},
        {{13}, nullptr, enter(State::USVisa)},
        {{18, 27}, nullptr, enter(State::MobileReload)},
        {{31, 35},
         nullptr,
         [](ScreenContainer&, const std::string&) {
             platform::services().browser->open(Settings::privacyPolicyUrl());
         }},
        {{12},
         nullptr,
         [](ScreenContainer& s, const std::string&) {
             // The title is fixed here; the name from the sidebar is ignored.
             s.enterState(State::MonthlyTransactions, "Monthly Load Transactions");
         }},
        {{15}, nullptr, enter(State::TravelInfo)},
        {{17, 25}, nullptr, enter(State::Shopping)},
        {{30, 34}, nullptr, enter(State::Help)},
        {{33, 36}, nullptr, [](ScreenContainer& s, const std::string&) { s.askLogOut(); }},
        {{7}, nullptr, enter(State::Subscriptions)},
    };
    for (const Route& route : routes) {
        const bool idMatches = std::find(route.ids.begin(), route.ids.end(), id) != route.ids.end();
        // For example, id 6 with isCrew "2" matches its row's id but not the required "1". No
        // later row lists 6, so the loop ends and the "Feature coming soon" message is shown.
        if (idMatches && (!route.userType || Globals::isCrew == route.userType)) {
            route.action(*this, name);
            return;
        }
    }
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(comingSoon, name);
}

void ScreenContainer::enterState(State state, const std::string& title)
{
    // Set before the early return, so choosing the open module again updates the title but keeps
    // the screen and what the user has done in it.
    setTitle(title);
    if (state == state_) return;
    if (screen_) screens_->removeChild(screen_.get());
    state_ = state;
    // The state must not be Empty: createScreen() gives null for it, and the next line uses the
    // result. No route passes it.
    screen_ = createScreen(state);
    screen_->setY(Globals::topBarHeight);
    screens_->addChild(screen_);
}

void ScreenContainer::enterFeed(State state, const std::string& title, const char* latestEntry)
{
    // A feed that is already open keeps its screen, but its counter is still saved below.
    enterState(state, title);
    // The newest counter of the last update check: the feed now counts as seen.
    if (Globals::vars.contains(latestEntry)) Globals::saveFile(latestEntry, Globals::varText(latestEntry));
}

// Each state enters a fresh screen of its module.
platform::ElementPtr ScreenContainer::createScreen(State state) const
{
    // There is no default label, so a compiler with switch warnings on can point out a new State
    // that has no screen.
    switch (state) {
        case State::News:
            return NewsScreen::make();
        case State::Messenger:
            return MessengerScreen::make();
        case State::Promotions:
            return PromotionsScreen::make();
        case State::Careers:
            return CareersScreen::make();
        case State::Links:
            return LinksScreen::make();
        case State::DocumentChecklist:
            return DocumentChecklistScreen::make();
        case State::TravelInfo:
            return TravelInfoScreen::make();
        case State::USVisa:
            return USVisaScreen::make();
        case State::MobileReload:
            return MobileReloadScreen::make();
        case State::MonthlyTransactions:
            return MonthlyTransactionsScreen::make();
        case State::Shopping:
            return MercavoScreen::make();
        case State::Help:
            return HelpScreen::make();
        case State::Subscriptions:
            return SubscriptionsScreen::make();
        case State::Empty:
            break;
    }
    return nullptr;  // the empty state, left at set-up, shows no screen
}

void ScreenContainer::setTitle(const std::string& title)
{
    txtTitle_->setText(title);
}

void ScreenContainer::askLogOut()
{
    if (!Globals::dialogBox) return;
    // The dialog is answered later, when this page may be gone, so the callback must not keep or
    // assume a live container.
    std::weak_ptr<platform::Element> self = weak_from_this();
    // COUNT gives one row even for an empty table. A result without rows means the query yielded
    // nothing, and the question then treats it as no unsent messages.
    const SqlRows unsent = Globals::executeSQL(kCountUnsent, "0", {{":me", Globals::controlID}});
    Globals::dialogBox->yesNo2(logOutQuestionFor(unsent.empty() ? 0 : std::stoi(unsent.front()["n"])), [self] {
        if (auto s = std::static_pointer_cast<ScreenContainer>(self.lock())) s->logOut();
    });
}

void ScreenContainer::logOut()
{
    // The default Unsent::Drop applies, so the unsent messages named in the question are deleted
    // too.
    forgetUser();
    // Turning the page removes this container; keep it alive until the call returns.
    const auto keep = shared_from_this();
    // Without a handler the data is already gone but the page stays where it is.
    if (loggedOutHandler_) loggedOutHandler_();
}

std::string ScreenContainer::logOutQuestionFor(int unsent)
{
    if (unsent == 0) return logOutQuestion;
    if (unsent == 1) return "1 message has not been sent yet. Log out anyway?";
    return std::to_string(unsent) + " messages have not been sent yet. Log out anyway?";
}

void ScreenContainer::forgetUser(Unsent unsent)
{
    for (const char* statement : kLogOutStatements) Globals::executeSQL(statement);
    // The rows to keep are picked by controlID, so it must still name the leaving user when this
    // runs.
    if (unsent == Unsent::Keep)
        Globals::executeSQL(kDeleteAllButUnsent, "0", {{":me", Globals::controlID}});
    else
        Globals::executeSQL(kDeleteMessages);
    for (const char* statement : kLaterStatements) Globals::executeSQL(statement);
    emptyImageCache();
    Globals::session_token.clear();
}

// A file that cannot be deleted is skipped, not a reason to stop: no other user's pictures
// may stay behind for the next one to see.
void ScreenContainer::emptyImageCache()
{
    auto& storage = *platform::services().storage;
    // The listed names lack the folder, so it is put in front again; imageCacheFolder must keep
    // its trailing slash for this.
    for (const std::string& name : storage.list(imageCacheFolder)) storage.remove(std::string(imageCacheFolder) + name);
}
