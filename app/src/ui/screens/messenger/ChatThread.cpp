#include "ui/screens/messenger/ChatThread.h"

#include "Globals.h"
#include "SoftKeyboard.h"
#include "platform/display/Bitmap.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/ScrollableArea.h"
#include "ui/DialogBox.h"
#include "ui/screens/messenger/ContactItem.h"
#include "ui/screens/messenger/Contacts.h"
#include "ui/screens/messenger/Message.h"
#include "ui/screens/messenger/MessageSync.h"

#include <cmath>

using platform::Event;
using platform::EventType;
using platform::TextField;

namespace {

constexpr const char* kMarkRead = "UPDATE messages SET read = 1 WHERE sender_cid = :cid";
constexpr const char* kConversation =
    "SELECT ID, receiver_cid, sender_cid, message, datetime, datetime_uploaded, not_sent FROM messages "
    "WHERE receiver_cid = :cid OR sender_cid = :cid ORDER BY datetime ASC, ID ASC";
constexpr const char* kUploadState = "SELECT datetime_uploaded, not_sent FROM messages WHERE ID = :id";
constexpr const char* kRetry = "UPDATE messages SET not_sent = 0 WHERE ID = :id";
constexpr const char* kDeleteUnsent = "DELETE FROM messages WHERE ID = :id AND datetime_uploaded IS NULL";
// A contact takes messages when the directory says so; the fleet while its newest message does.
constexpr const char* kContactWritable = "SELECT can_reply FROM contact_list WHERE control_id = :cid";
constexpr const char* kFleetWritable =
    "SELECT can_reply FROM messages WHERE sender_cid = :cid ORDER BY datetime DESC, ID DESC LIMIT 1";
constexpr const char* kInsertOwn =
    "INSERT INTO messages (receiver_cid, sender_cid, message, client_id) VALUES (:receiver, :sender, :message, :client_id)";

constexpr double kAvatarSize = 40;
constexpr double kBackingInset = 25;
constexpr double kBarOverhang = 15;  // design units of the bar below the screen's edge
constexpr double kBarShowing = 52;   // design units of the bar above it
constexpr double kHeaderOverlap = 15;
constexpr double kBubbleWidthShare = 0.7;

}  // namespace

void ChatThread::built()
{
    background_ = &part("background");
    messageHolder_ = &part<platform::Symbol>("messageHolder");
    messageBar_ = &part<platform::Symbol>("messageBar");
    chatDetails_ = &part<platform::Symbol>("chatDetails");
    avatar_ = &chatDetails_->part<platform::Symbol>("avatar");
    txtContactName_ = &chatDetails_->part<TextField>("txtContactName");
    txtMessage_ = &messageBar_->part<TextField>("txtMessage");
    caret_ = &messageBar_->part("caret");
    txtMessage_->setMask(messageBar_->partPtr("fieldMask"));
    txtMessage_->setMaxBytes(maxMessageBytes);
    backing_ = std::make_shared<platform::Shape>();
    backing_->setName("backing");
    messageHolder_->addChild(backing_);
}

void ChatThread::onAdded()
{
    const double w = Globals::screenWidth;
    margin = w / 20;
    background_->setWidth(w);
    background_->setHeight(Globals::windowHeight);
    setX(w);
    setUpBar();
    setUpArea();
    arm();
}

void ChatThread::setUpBar()
{
    messageBar_->setWidth(Globals::screenWidth);
    messageBar_->setScaleY(messageBar_->scaleX());
    messageBar_->setPosition(0, Globals::windowHeight - (messageBar_->height() - kBarOverhang * messageBar_->scaleY()));
    chatDetails_->setWidth(Globals::screenWidth);
    chatDetails_->setScaleY(chatDetails_->scaleX());
    chatDetails_->setPosition(0, 0);
}

// The bubbles scroll between the header and the bar, reaching a little under both.
void ChatThread::setUpArea()
{
    const double headerScale = chatDetails_->scaleY();
    area_ = std::make_shared<ScrollableArea>();
    area_->setName("messageArea");
    area_->setWidth(Globals::screenWidth);
    area_->setHeight(Globals::windowHeight - chatDetails_->height() - messageBar_->height() +
                     2 * kHeaderOverlap * headerScale);
    area_->setY(chatDetails_->y() + chatDetails_->height() - kHeaderOverlap * headerScale);
    area_->stretchLimit = stretchLimit;
    area_->snapsToBottom = true;
    area_->scrollsY = true;
    area_->scale = scaleX();
    addChildAt(area_, static_cast<std::size_t>(indexOf(messageHolder_)) + 1);
    area_->updateSelf();
    messageHolder_->setY(area_->y());
    area_->setTarget(partPtr("messageHolder"));
}

void ChatThread::arm()
{
    chatDetails_->part("btnReturn").on(EventType::Tap, [this](Event&) { dismiss(); });
    txtMessage_->on(EventType::Tap, [this](Event&) { startTyping(); });
    messageBar_->part("btnSend").on(EventType::Press, [this](Event&) {
        send();
        startTyping();
    });
    messageHolder_->on(EventType::Press, [this](Event&) {
        stopTyping();
        releaseKeyboard();
    });
}

// ---------------------------------------------------------------- opening and closing

void ChatThread::display(const std::string& controlID, const std::string& contactName, const std::string& imageFilename)
{
    showPicture(imageFilename);
    active = true;
    currentControlID = controlID;
    txtContactName_->setText(contactName);
    Globals::executeSQL(kMarkRead, "0", {{":cid", controlID}});
    clearMessages();
    loadConversation();
    showWritable();
}

// Typing stops with the bar: the keyboard must not go on editing a field that is gone.
void ChatThread::showWritable()
{
    const bool fleet = currentControlID == Contacts::fleetID;
    const SqlRows rows = Globals::executeSQL(fleet ? kFleetWritable : kContactWritable, "0", {{":cid", currentControlID}});
    writable_ = !rows.empty() && rows.front()["can_reply"] != "0";
    messageBar_->setVisible(writable_);
    if (writable_) return;
    releaseKeyboard();
    stopTyping();
}

void ChatThread::showPicture(const std::string& imageFilename)
{
    avatar_->removeChildren();
    const int request = ++pictureRequest_;
    std::weak_ptr<platform::Element> self = weak_from_this();
    const auto current = [self, request]() -> std::shared_ptr<ChatThread> {
        auto thread = std::static_pointer_cast<ChatThread>(self.lock());
        return thread && thread->pictureRequest_ == request ? thread : nullptr;
    };
    const auto useIcon = [current] {
        if (auto thread = current())
            thread->addAvatar(platform::LayoutLibrary::instance().create("ContactItemIcon"));
    };
    if (imageFilename.empty()) {
        useIcon();
        return;
    }
    Globals::loadImage(
        imageFilename,
        [current](const platform::Image& picture) {
            if (auto thread = current()) thread->addAvatar(std::make_shared<platform::Bitmap>(picture));
        },
        useIcon, true);
}

void ChatThread::addAvatar(const platform::ElementPtr& picture)
{
    avatar_->removeChildren();
    picture->setName("picture");
    avatar_->addChild(picture);
    picture->setWidth(kAvatarSize);
    picture->setHeight(kAvatarSize);
}

void ChatThread::dismiss()
{
    releaseKeyboard();
    showSoftKeyboard = false;
    resetField();
    clearMessages();
    if (onDismiss) onDismiss();
    active = false;
}

void ChatThread::refresh()
{
    clearMessages();
    loadConversation();
    showWritable();
    if (messageHolder_->height() > 0) area_->setScrollbar(1, 1, 3 * Globals::scale);
}

// ---------------------------------------------------------------- bubbles

void ChatThread::loadConversation()
{
    for (const SqlRow& row : Globals::executeSQL(kConversation, "0", {{":cid", currentControlID}})) {
        const bool own = row["receiver_cid"] == currentControlID;
        Message& bubble = addBubble(row["message"], statusOf(row), !own, true, row["ID"]);
        if (own && row["not_sent"] == "1") offerRetryOrDelete(bubble);
    }
    arrangeItems();
}

// A refused message keeps its state in view, and a tap on it offers to send it again or drop it.
void ChatThread::offerRetryOrDelete(Message& bubble)
{
    bubble.keepStatusShown();
    std::weak_ptr<platform::Element> self = weak_from_this();
    const std::string id = bubble.messageID;
    bubble.on(EventType::Tap, [self, id](Event&) {
        const auto thread = [self] { return std::static_pointer_cast<ChatThread>(self.lock()); };
        if (!Globals::dialogBox) return;
        Globals::dialogBox->choose(
            notSentQuestion, notSentTitle, retryLabel,
            [thread, id] {
                if (auto t = thread()) t->retry(id);
            },
            deleteLabel,
            [thread, id] {
                if (auto t = thread()) t->remove(id);
            });
    });
}

void ChatThread::retry(const std::string& messageID)
{
    Globals::executeSQL(kRetry, "0", {{":id", messageID}});
    refresh();
    if (onSend) onSend();
}

void ChatThread::remove(const std::string& messageID)
{
    Globals::executeSQL(kDeleteUnsent, "0", {{":id", messageID}});
    refresh();
}

// The user's own rows show their upload; the contact's their time.
std::string ChatThread::statusOf(const SqlRow& row) const
{
    if (row["receiver_cid"] != currentControlID) return ContactItem::displayDate(row["datetime"]);
    if (row["not_sent"] == "1") return notSentStatus;
    if (row.isNull("datetime_uploaded")) return sendingStatus;
    return sentPrefix + ContactItem::displayDate(row["datetime_uploaded"]);
}

void ChatThread::newMessage(const std::string& message, const std::string& status, bool left, bool push,
                            const std::string& messageID)
{
    addBubble(message, status, left, push, messageID);
    arrangeItems();
}

Message& ChatThread::addBubble(const std::string& message, const std::string& status, bool left, bool push,
                               const std::string& messageID)
{
    const double w = Globals::screenWidth;
    auto bubble = Message::make(message, status, left, kBubbleWidthShare * w, messageID);
    bubble->setName("message" + messageID);
    if (push)
        messages_.push_back(bubble);
    else
        messages_.insert(messages_.begin(), bubble);
    messageHolder_->addChild(bubble);
    bubble->setX(left ? margin : w - bubble->drawWidth - margin);
    return *bubble;
}

// Bubbles 30 pixels apart; a short conversation sits at the bottom, just above the bar.
void ChatThread::arrangeItems()
{
    double h = 0;
    for (const auto& bubble : messages_) {
        bubble->setY(h + messageSpacing);
        h += bubble->footprint() + messageSpacing;
    }
    double backingHeight = messageBar_->y() - (chatDetails_->y() + chatDetails_->height());
    if (backingHeight < h)
        backingHeight = h;
    else
        for (const auto& bubble : messages_) bubble->setY(bubble->y() + backingHeight - h);
    auto& g = backing_->graphics();
    g.clear();
    g.beginFill(0xFFFFFF);
    g.drawRect(kBackingInset, 0, Globals::screenWidth - 2 * kBackingInset, backingHeight);
    g.endFill();
    area_->scrollToBottom();
}

void ChatThread::clearMessages()
{
    for (const auto& bubble : messages_) messageHolder_->removeChild(bubble.get());
    messages_.clear();
}

// A refused message changes how its bubble behaves and how much room it takes: the thread is
// built again for it.
void ChatThread::updateMessageLabel(const std::string& messageID)
{
    for (const auto& bubble : messages_) {
        if (bubble->messageID != messageID) continue;
        const SqlRows rows = Globals::executeSQL(kUploadState, "0", {{":id", messageID}});
        if (rows.empty()) return;
        if (rows.front()["not_sent"] == "1") return refresh();
        if (!rows.front().isNull("datetime_uploaded"))
            bubble->setStatus(sentPrefix + ContactItem::displayDate(rows.front()["datetime_uploaded"]));
    }
}

// ---------------------------------------------------------------- typing and sending

void ChatThread::send()
{
    const std::string text = txtMessage_->text();
    if (text.empty() || text == placeholder) return;
    Globals::executeSQL(kInsertOwn, "0",
                        {{":receiver", currentControlID},
                         {":sender", Globals::controlID},
                         {":message", text},
                         {":client_id", MessageSync::newClientId()}});
    txtMessage_->setText(placeholder);
    refresh();
    if (onSend) onSend();
}

void ChatThread::startTyping()
{
    txtMessage_->setDefaultTextFormat(txtMessage_->textFormat());
    if (txtMessage_->text() == placeholder) {
        // The emptied field keeps its box until the first key, so the finger that tapped it
        // is still over it when it lifts and the keyboard stays.
        txtMessage_->setAutoSize(TextField::AutoSize::None);
        txtMessage_->setText("");
    }
    if (!Globals::softKeyboard) return;
    std::weak_ptr<platform::Element> self = weak_from_this();
    const auto with = [self](void (*action)(ChatThread&)) {
        return [self, action] {
            if (auto thread = std::static_pointer_cast<ChatThread>(self.lock())) action(*thread);
        };
    };
    Globals::softKeyboard->attachTo(
        *txtMessage_, *caret_, with([](ChatThread& t) { t.showSoftKeyboard = true; }),
        with([](ChatThread& t) { t.stopTyping(); }), with([](ChatThread& t) { t.onType(); }));
}

void ChatThread::stopTyping()
{
    if (txtMessage_->text().empty()) resetField();
    showSoftKeyboard = false;
    caret_->setVisible(false);
}

// A deliberate stop: a second tap's hold on the keyboard does not outlive it.
void ChatThread::releaseKeyboard()
{
    SoftKeyboard* keyboard = Globals::softKeyboard;
    if (!keyboard || keyboard->currentTarget() != txtMessage_) return;
    keyboard->preventDismiss = false;
    keyboard->detach();
}

void ChatThread::onType()
{
    if (txtMessage_->width() > fieldWidthLimit) {
        txtMessage_->setAutoSize(TextField::AutoSize::Right);
        txtMessage_->setX(fieldLeft + fieldWidthLimit - txtMessage_->width());
        return;
    }
    txtMessage_->setAutoSize(TextField::AutoSize::Left);
    txtMessage_->setX(fieldLeft);
}

void ChatThread::resetField()
{
    txtMessage_->setAutoSize(TextField::AutoSize::Left);
    txtMessage_->setText(placeholder);
    txtMessage_->setX(fieldLeft);
}

// ---------------------------------------------------------------- motion

void ChatThread::update()
{
    const double w = Globals::screenWidth;
    setX(active ? x() * slideFactor : w + (x() - w) * slideFactor);
    if (!active) return;
    const double home = Globals::windowHeight - kBarShowing * messageBar_->scaleY();
    const double barY = messageBar_->y();
    if (showSoftKeyboard) {
        const double target = home - Globals::keyboardHeight;
        if (std::abs(barY - target) > 1) {
            messageBar_->setY(target + (barY - target) * barFactor);
            followBar();
        } else {
            messageBar_->setY(target);
        }
    } else if (home - barY > 1) {
        messageBar_->setY(home + (barY - home) * barFactor);
        followBar();
    } else {
        messageBar_->setY(home);
    }
}

// The bubbles end where the bar begins.
void ChatThread::followBar()
{
    area_->setY(messageBar_->y() - area_->myHeight);
    messageHolder_->setY(messageBar_->y() - messageHolder_->height());
}
