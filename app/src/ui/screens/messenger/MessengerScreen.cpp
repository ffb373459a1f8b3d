/*
 * Shows the conversations as a column of tappable entries and opens the chat thread over them.
 * Adding the screen hands a set of hooks to the message exchange, builds the list and starts a
 * check; from then on each frame drives both the thread panel and the exchange. Stored changes
 * come back through the hooks, which rebuild the list or touch the open thread. Removal undoes
 * this: the exchange is stopped, callbacks are cleared and the entries are dropped.
 */
#include "ui/screens/messenger/MessengerScreen.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/messenger/ChatThread.h"
#include "ui/screens/messenger/ContactItem.h"
#include "ui/screens/messenger/Contacts.h"
#include "ui/screens/messenger/MessageSync.h"

#include <cmath>

using platform::Event;
using platform::EventType;

namespace {

// A finger that moved this far (stage pixels, vertically) since its press was scrolling.
constexpr double tapPixels = 50;

}  // namespace

std::shared_ptr<MessengerScreen> MessengerScreen::make()
{
    return platform::LayoutLibrary::instance().create<MessengerScreen>(layoutName);
}

void MessengerScreen::built()
{
    backdrop_ = &part("backdrop");
    contactItemContainer_ = &part<TransparentObject>("contactItemContainer");
    chatThread_ = &part<ChatThread>("chatThread");
    // Made here rather than in onAdded, so the exchange keeps its in-flight flags and pending
    // acknowledgements between a removal and the next showing.
    sync_ = std::make_shared<MessageSync>();
}

void MessengerScreen::onAdded()
{
    backdrop_->setWidth(Globals::screenWidth);
    backdrop_->setHeight(Globals::windowHeight);
    chatThread_->onDismiss = [this] { refresh(); };
    chatThread_->onSend = [this] { sync_->uploadPending(); };
    // The hooks go when the screen goes (and reach nothing once it is gone); an answer that
    // arrives later only stores its rows.
    std::weak_ptr<platform::Element> self = weak_from_this();
    // The screen owns the exchange and the exchange owns the hooks, so a shared pointer captured
    // here would keep the screen alive through a cycle. Locking gives a shared pointer for the
    // length of one hook call, or null once the screen is destroyed.
    const auto screen = [self] { return std::static_pointer_cast<MessengerScreen>(self.lock()); };
    // The hooks are matched to the struct's fields by position alone. The first two have the same
    // signature, so swapping them would still compile.
    sync_->setHooks({[screen] {
                         if (auto s = screen()) s->refresh();
                     },
                     [screen] {
                         if (auto s = screen()) s->chatThread().refresh();
                     },
                     [screen](const std::string& id) {
                         if (auto s = screen()) s->chatThread().updateMessageLabel(id);
                     },
                     [screen] {
                         auto s = screen();
                         return s ? s->chatThread().currentControlID : std::string();
                     },
                     [screen] {
                         auto s = screen();
                         return s && s->chatThread().active;
                     }});
    scrollList();
    refresh();
    // Comes after setHooks, which clears the stopped state that the last removal left behind.
    checkNewMessages();
    frameListener_ = on(EventType::Frame, [this](Event&) { onFrame(); });
}

// A list longer than the screen scrolls; the thread panel stays above it.
void MessengerScreen::scrollList()
{
    listArea_ = std::make_shared<ScrollableArea>();
    listArea_->setWidth(Globals::screenWidth);
    listArea_->setHeight(Globals::windowHeight);
    listArea_->scrollsY = true;
    listArea_->stretchLimit = 0.6;
    addChildAt(listArea_, static_cast<std::size_t>(indexOf(contactItemContainer_)) + 1);
    listArea_->updateSelf();
    listArea_->setTarget(partPtr("contactItemContainer"));
    // Remembers where the finger went down, for scrolledSincePress to compare when the tap
    // arrives.
    on(EventType::Press, [this](Event& e) { pressY_ = e.stagePoint.y; });
}

bool MessengerScreen::scrolledSincePress() const
{
    const auto* st = stage();
    // Without a stage there is no pointer to compare, so the gesture counts as a scroll and opens
    // nothing. With a press at 300, a release at 340 is a tap and one at 350 is already a scroll.
    return !st || std::abs(st->pointer().y - pressY_) >= tapPixels;
}

void MessengerScreen::onFrame()
{
    chatThread_->update();
    sync_->frame();
}

void MessengerScreen::onRemove()
{
    chatThread_->releaseKeyboard();
    sync_->stop();
    // Both callbacks hold a bare pointer to this screen, so they are dropped when it leaves.
    chatThread_->onDismiss = nullptr;
    chatThread_->onSend = nullptr;
    clearItems();
    if (frameListener_) off(frameListener_);
    frameListener_ = 0;
    DisplayObject::onRemove();
}

void MessengerScreen::checkNewMessages()
{
    sync_->checkNewMessages();
}

void MessengerScreen::refresh()
{
    clearItems();
    double y = 0;
    for (const Conversation& c : Contacts::conversations()) {
        auto item = ContactItem::make(c.controlID, c.name, c.subText, c.date, c.newItems, c.imageURL, c.canReply);
        // Named by contact, so that scripts and tests can find an entry.
        item->setName("contact" + c.controlID);
        item->setY(y);
        y += item->height();
        contactItemContainer_->addChild(item);
        // The listener belongs to the item itself; capturing the shared pointer would make the
        // item keep itself alive.
        ContactItem* raw = item.get();
        item->on(EventType::Tap, [this, raw](Event&) {
            if (!scrolledSincePress())
                chatThread_->display(raw->controlID, raw->txtContactName().text(), raw->imageURL);
        });
        items_.push_back(std::move(item));
    }
}

void MessengerScreen::clearItems()
{
    // The container is emptied while items_ still holds the entries, so the pointers passed to it
    // are valid.
    for (const auto& item : items_) contactItemContainer_->removeChild(item.get());
    items_.clear();
}
