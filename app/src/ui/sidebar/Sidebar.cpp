/*
 * Fills, slides and badges the module menu. toggle() flips hideMe, and tick() moves the panel each
 * frame towards the place that flag asks for. loadModules() makes the rows from the local module
 * table; a press stores where and when it began in yAnchor and holdDuration, and onItemSelect()
 * reads both at the release to tell a tap from a scroll. Opening also starts checkUpdates(), whose
 * answer becomes badges in onUpdates(), and the greetings fetch, which may open a dialog. The
 * network callbacks hold weak pointers, as the sidebar may be gone when they run.
 */
#include "ui/sidebar/Sidebar.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "network/ServerAccess.h"
#include "platform/display/Stage.h"
#include "ui/DialogBox.h"
#include "ui/Easing.h"
#include "ui/ScrollableArea.h"
#include "ui/sidebar/SidebarDivider.h"
#include "ui/sidebar/SidebarItem.h"

#include <charconv>
#include <cmath>
#include <optional>

using platform::Event;
using platform::EventType;

namespace {

constexpr const char* dividerName = "=modules_divider=";
constexpr const char* greetingsMarker = "Quorlin.cch";
constexpr const char* kSelectModules = "SELECT * FROM module_list ORDER BY ID";
constexpr const char* kCountUnread = "SELECT COUNT(*) AS unread FROM messages WHERE read = 0";
constexpr const char* kSelectGreeting = "SELECT ID FROM read_greetings WHERE ID = :id";
constexpr const char* kInsertGreeting = "INSERT INTO read_greetings (ID) VALUES (:id)";

// A counter as the server or the cache store gives it: the empty text is 0, anything that is
// not a whole number is no number at all.
std::optional<long long> counter(const std::string& text)
{
    if (text.empty()) return 0;
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that does not fit, so "12a" leaves stop short of end
    // and is refused; a number too large for long long sets the error.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string newItems(long long n)
{
    return std::to_string(n) + " new";
}

int moduleId(const std::string& refId)
{
    // An id that cannot be read becomes 0, for which SidebarItem::iconLook() has no icon.
    return static_cast<int>(counter(refId).value_or(0));
}

}  // namespace

Sidebar::Sidebar() : sidebarItemContainer_(std::make_shared<platform::Container>())
{
    Globals::sidebar = this;
    sidebarItemContainer_->setName("sidebarItemContainer");
}

Sidebar::~Sidebar()
{
    // A newer sidebar may have taken over the global pointer by now; clearing it regardless would
    // disconnect that one.
    if (Globals::sidebar == this) Globals::sidebar = nullptr;
}

void Sidebar::built()
{
    scrollableArea_ = &part<ScrollableArea>("scrollableArea");
    btnHide_ = &part("btnHide");
}

void Sidebar::onAdded()
{
    // With a width of 300 and a layout position of 0 the panel starts at -300, just where tick()
    // steers it while hideMe is set, so nothing slides on the first frames.
    setX(x() - width());
    addChild(sidebarItemContainer_);
    frameListener_ = on(EventType::Frame, [this](Event&) { tick(); });
    on(EventType::Press, [this](Event&) { onPress(); });
    btnHide_->on(EventType::Press, [this](Event& e) { toggle(&e); });
    scrollableArea_->scrollsX = false;
    scrollableArea_->scrollsY = true;
    scrollableArea_->scale = scaleX();
    scrollableArea_->setTarget(sidebarItemContainer_);
    getDailyMessages();
}

void Sidebar::onRemove()
{
    removeRows();
    if (frameListener_) off(frameListener_);
    // Zero stands for no listener, so a second removal does not try to take off the same id again.
    frameListener_ = 0;
}

void Sidebar::tick()
{
    // Each frame halves the distance to the target and lands on it once that is too small to see.
    if (hideMe) {
        setX(easing::towards(x(), -width(), 0.5, easing::restPixels));
    } else {
        // Opening a panel 300 wide passes through -150 and -75 on its way to 0. The list scrolls
        // only in this branch, while the panel is open or opening.
        setX(easing::towards(x(), 0, 0.5, easing::restPixels));
        scrollableArea_->update();
    }
    // Time is counted in display frames, not milliseconds: the limit of 60 is about one second at
    // 60 frames per second.
    if (mDown) ++holdDuration;
}

void Sidebar::onPress()
{
    if (const auto* st = stage()) yAnchor = st->pointer().y;
    holdDuration = 0;
    mDown = true;
}

void Sidebar::toggle(Event* press)
{
    if (!press) {
        loadModules();
        // An empty list has no length to draw a bar for.
        if (sidebarItemContainer_->numChildren() > 0) scrollableArea_->setScrollbar(1, 1, 0, 3);
    }
    hideMe = !hideMe;
    scrollableArea_->moveY = 0;
    // Comes after the rows are rebuilt, because the answer is turned into badges on existing rows
    // and new rows start with theirs hidden.
    if (!hideMe) checkUpdates();
}

// ---------------------------------------------------------------- rows

void Sidebar::removeRows()
{
    // Something else may still hold a row after it leaves the container; once disarmed, its
    // release can no longer call into this sidebar.
    for (const auto& row : sidebarItemContainer_->children())
        if (auto* item = dynamic_cast<SidebarItem*>(row.get())) item->disarmSelect();
    sidebarItemContainer_->removeChildren();
}

void Sidebar::loadModules()
{
    removeRows();
    int divider = 1;
    platform::ElementPtr last;
    // Dividers are numbered in list order, apart from the modules: the first gets 1 and the second
    // 2, which SidebarDivider turns into their labels.
    for (const SqlRow& module : Globals::executeSQL(kSelectModules)) {
        if (module["module_name"] == dividerName)
            last = SidebarDivider::make(divider++);
        else
            last = createSidebarItem(moduleId(module["ref_id"]), module["module_name"]);
        addRow(last);
    }
    // Without modules there is no row to measure for the spacer. The container then stays empty,
    // which toggle() tests before it sets the scrollbar.
    if (!last) return;
    // Room below the last rows, so that they can be scrolled clear of the bottom edge.
    addRow(TransparentObject::make(last->width(), last->height() * 3));
}

void Sidebar::addRow(const platform::ElementPtr& row)
{
    // Measured before the row is added, since afterwards the height could already include it. With
    // rows 40 high the third one lands at 80.
    const double y = sidebarItemContainer_->numChildren() == 0 ? 0 : sidebarItemContainer_->height();
    sidebarItemContainer_->addChild(row);
    row->setY(y);
    row->setCacheAsBitmap(true);
}

std::shared_ptr<SidebarItem> Sidebar::createSidebarItem(int id, const std::string& itemType)
{
    auto item = SidebarItem::make(id, itemType);
    // Named after its module, so that scripts and tests can find a row.
    item->setName("module" + std::to_string(id));
    // The handler is stored in the row's own tap area. A shared pointer in it would make the row
    // keep itself alive, so it holds a plain one.
    SidebarItem* raw = item.get();
    item->armSelect([this, raw](Event&) { onItemSelect(*raw); });
    return item;
}

void Sidebar::onItemSelect(SidebarItem& item)
{
    const auto* st = stage();
    // Off the stage there is no pointer to read; the anchor itself gives a distance of 0, and only
    // the hold time decides.
    const double y = st ? st->pointer().y : yAnchor;
    // Both limits are exclusive: 59 frames and 9 pixels select the row, while 60 frames or 10
    // pixels count as a hold or a scroll.
    if (holdDuration < tapFrames && std::abs(yAnchor - y) < tapPixels) {
        SidebarEvent event{SidebarEvent::ITEM_SELECTED, &item};
        // A listener may remove itself (or the rows) while the event is delivered.
        const auto listeners = itemSelectedListeners_;
        for (const auto& [id, listener] : listeners) listener(event);
        hideMe = true;
    }
    mDown = false;
}

void Sidebar::updateBadge(const std::string& sidebarItemName, const std::string& badgeLabel)
{
    for (const auto& row : sidebarItemContainer_->children()) {
        // Dividers and the spacer at the end share the container with the module rows; the cast
        // gives null for them.
        auto* item = dynamic_cast<SidebarItem*>(row.get());
        if (!item) continue;
        if (sidebarItemName.empty())
            item->hideBadge();
        else if (item->shownName() == sidebarItemName)
            item->showBadge(badgeLabel);
    }
}

int Sidebar::onItemSelected(ItemSelectedListener listener)
{
    // Ids count upwards and are not handed out again after a removal, so an old id cannot remove a
    // later listener.
    const int id = nextListenerId_++;
    itemSelectedListeners_[id] = std::move(listener);
    return id;
}

void Sidebar::offItemSelected(int id)
{
    itemSelectedListeners_.erase(id);
}

// ---------------------------------------------------------------- update check

void Sidebar::checkUpdates()
{
    // One check at a time: opening the menu again while an answer is pending sends no second
    // request. Both callbacks lower the flag, otherwise no later opening would check again.
    if (!imBusy) {
        std::weak_ptr<platform::Element> self = weak_from_this();
        const auto alive = [self]() { return std::static_pointer_cast<Sidebar>(self.lock()); };
        // The control id comes from outside: encoded, it cannot add parameters to the query.
        Globals::httpGet(
            std::string(ContentApi::CheckUpdatesForRecipient) + ServerAccess::urlEncode(Globals::controlID),
            [alive](const std::string& answer) {
                if (auto s = alive()) s->onUpdates(answer);
            },
            [alive](const std::string&) {
                if (auto s = alive()) s->imBusy = false;
            });
        imBusy = true;
    }
    getDailyMessages();
}

void Sidebar::onUpdates(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (reader.ok()) {
        const AnswerNode root = reader.root();
        // All badges go first, so a feed with nothing new any more loses its old one. An
        // unreadable answer does not get here and leaves the badges as they are.
        updateBadge();
        badgeMessenger(root);
        recordVersions(root);
        badgeFeed(root, "latest_news", "latest_news", "News and Updates");
        badgeFeed(root, "latest_promotion", "latest_promotion", "Promotions");
        badgeFeed(root, "careers_count", "latest_career", "Careers");
    }
    imBusy = false;
}

void Sidebar::badgeMessenger(const AnswerNode& root)
{
    const auto rows = Globals::executeSQL(kCountUnread);
    // Adds messages unread on the phone to those the server still holds: 2 unread and 3 waiting
    // give "5 new". A count that cannot be read is taken as 0.
    const long long unread = rows.empty() ? 0 : counter(rows.front()["unread"]).value_or(0);
    const long long waiting = counter(root.child("new_message_count").text()).value_or(0);
    if (waiting != 0 || unread > 0) updateBadge("Messenger", newItems(waiting + unread));
}

void Sidebar::recordVersions(const AnswerNode& root)
{
    const std::string app = root.child("app_version").text();
    // Written only for a version that differs from both the running one and the one on file. When
    // the server names the running version, an older record stays in place.
    if (app != Globals::getVersion() && app != Globals::readFile("app_version")) Globals::saveFile("app_version", app);
    const std::string policy = root.child("privacy_policy_version").text();
    if (policy != Globals::readFile("privacy_policy_version")) Globals::saveFile("privacy_policy_version", policy);
}

void Sidebar::badgeFeed(const AnswerNode& root, const char* element, const char* entry, const char* badge)
{
    const AnswerNode counterNode = root.child(element);
    // An answer without the counter says nothing about that feed.
    if (!counterNode.exists()) return;
    const std::string latest = counterNode.text();
    if (Globals::readFile(entry) == latest) return;
    const auto now = counter(latest);
    const auto seen = counter(Globals::readFile(entry, true, "0"));
    // With "12" on file and "15" in the answer the badge reads "3 new". If either text is not a
    // whole number there is no badge.
    if (now && seen && *now != *seen) updateBadge(badge, newItems(*now - *seen));
    // The new value goes to Globals::vars, not to the file read above, so until the file is
    // written elsewhere the next check counts from the same base.
    Globals::vars[entry] = latest;
}

// ---------------------------------------------------------------- greetings

void Sidebar::getDailyMessages()
{
    // Once a day of the month: a fetch on the 5th also holds back the 5th of the next month.
    if (const auto last = Globals::fileDatetime(greetingsMarker); last && last->day() == DateTime::now().day()) return;
    std::weak_ptr<platform::Element> self = weak_from_this();
    Globals::httpGet(std::string(ContentApi::GetGreetings),
                     [self](const std::string& answer) {
                         if (auto s = std::static_pointer_cast<Sidebar>(self.lock())) s->onGreetings(answer);
                     },
                     nullptr, "", {{std::string(ContentApi::Param::page_number), "0"}});
}

void Sidebar::onGreetings(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok()) return;
    // Shows at most one greeting per fetch. If 4 is already recorded and 4, 5 and 6 arrive, 5 is
    // shown and recorded, and 6 waits for a later fetch.
    for (const AnswerNode& greeting : reader.root().child("greetings").elements()) {
        const std::string id = greeting.child("id").text();
        if (!Globals::executeSQL(kSelectGreeting, "0", {{":id", id}}).empty()) continue;
        if (Globals::dialogBox) Globals::dialogBox->displayMessage(greeting.child("content").text());
        Globals::executeSQL(kInsertGreeting, "0", {{":id", id}});
        break;
    }
    // getDailyMessages() looks at this file's time, not its content. It is written after any
    // readable answer, even one without a new greeting; a failed or unreadable one leaves it
    // alone, so the next opening tries again.
    Globals::saveFile(greetingsMarker, "-");
}
