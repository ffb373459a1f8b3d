#include "ui/screens/messenger/ChatThread.h"

#include "Globals.h"
#include "SoftKeyboard.h"
#include "platform/display/Bitmap.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/messenger/ContactItem.h"
#include "ui/screens/messenger/Contacts.h"
#include "ui/screens/messenger/Message.h"
#include "ui/screens/messenger/MessageSync.h"

#include <cmath>
#include <cstdlib>

using platform::Event;
using platform::EventType;
using platform::TextField;

namespace {

constexpr const char* kMarkRead = "UPDATE messages SET read = 1 WHERE sender_cid = :cid AND read IS NOT 1";
// Only what places a row, from the indexes: its text is read when its bubble is built. A
// message has one side in the conversation, so the two halves never share a row. Its state
// comes as one number (4 own, 2 refused, 1 uploaded): thousands of rows are read at each open.
constexpr const char* kConversation =
    "SELECT ID, state FROM ("
    "SELECT ID, 4 + 2 * (not_sent IS 1) + (datetime_uploaded IS NOT NULL) AS state, datetime FROM messages "
    "WHERE receiver_cid = :cid "
    "UNION ALL SELECT ID, 2 * (not_sent IS 1) + (datetime_uploaded IS NOT NULL), datetime FROM messages "
    "WHERE sender_cid = :cid AND receiver_cid <> :cid) ORDER BY datetime ASC, ID ASC";
constexpr const char* kMessage =
    "SELECT receiver_cid, message, datetime, datetime_uploaded, not_sent FROM messages WHERE ID = :id";
constexpr const char* kUploadState = "SELECT datetime_uploaded, not_sent FROM messages WHERE ID = :id";
constexpr const char* kRetry = "UPDATE messages SET not_sent = 0 WHERE ID = :id";
constexpr const char* kDeleteUnsent = "DELETE FROM messages WHERE ID = :id AND datetime_uploaded IS NULL";
// A contact takes messages when the directory says so; the fleet while its newest message does.
constexpr const char* kContactWritable = "SELECT can_reply FROM contact_list WHERE control_id = :cid";
constexpr const char* kFleetWritable =
    "SELECT can_reply FROM messages WHERE sender_cid = :cid ORDER BY datetime DESC, ID DESC LIMIT 1";
constexpr const char* kInsertOwn =
    "INSERT INTO messages (receiver_cid, sender_cid, message, client_id) VALUES (:receiver, :sender, :message, "
    ":client_id)";

constexpr double kAvatarSize = 40;
constexpr double kBackingInset = 25;
constexpr double kBarOverhang = 15;  // design units of the bar below the screen's edge
constexpr double kBarShowing = 52;   // design units of the bar above it
constexpr double kHeaderOverlap = 15;
constexpr double kBubbleWidthShare = 0.7;
// Rounds of building and measuring before a layout settles: measures only shrink or grow the
// rows near the view, so a second round rarely finds anything new.
constexpr int kMeasurePasses = 4;
constexpr double kRestGap = 0.5;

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
    const SqlRows rows =
        Globals::executeSQL(fleet ? kFleetWritable : kContactWritable, "0", {{":cid", currentControlID}});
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
        if (auto thread = current()) thread->addAvatar(platform::LayoutLibrary::instance().create("ContactItemIcon"));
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

// Bubbles of unchanged messages stay as they are.
void ChatThread::refresh()
{
    loadConversation();
    showWritable();
    if (messageHolder_->height() > 0) area_->setScrollbar(1, 1, 3 * Globals::scale);
}

// ---------------------------------------------------------------- bubbles

void ChatThread::loadConversation()
{
    estimateRows();
    std::vector<ThreadRows::Row> rows;
    for (const SqlRow& row : Globals::executeSQL(kConversation, "0", {{":cid", currentControlID}})) {
        const int state = std::atoi(row["state"].c_str());
        rows.push_back({row["ID"], (state & 4) != 0, (state & 2) != 0, (state & 1) != 0});
    }
    rows_.assign(std::move(rows));
    arrangeItems();
}

// Rows not built yet count as a one-line bubble, so the thread's length and its scroll bar are
// near the truth before every message has been measured.
void ChatThread::estimateRows()
{
    if (estimated_) return;
    estimated_ = true;
    rows_.setEstimate(Message::make("n", "", true, kBubbleWidthShare * Globals::screenWidth)->footprint());
}

std::shared_ptr<Message> ChatThread::makeBubble(const ThreadRows::Row& row)
{
    const SqlRows found = Globals::executeSQL(kMessage, "0", {{":id", row.id}});
    const SqlRow none;
    const SqlRow& full = found.empty() ? none : found.front();
    const double w = Globals::screenWidth;
    auto bubble = Message::make(full["message"], statusOf(full), !row.own, kBubbleWidthShare * w, row.id);
    bubble->setName("message" + row.id);
    bubble->setX(!row.own ? margin : w - bubble->drawWidth - margin);
    if (row.own && row.notSent) offerRetryOrDelete(*bubble);
    return bubble;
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

// Bubbles 30 pixels apart; a short conversation sits at the bottom, just above the bar. The
// thread opens, and goes back after a send or an arrival, at its end.
void ChatThread::arrangeItems()
{
    layOutWindow(true);
}

// Chooses the bubbles for the rows near the view, building those missing. Each built bubble is
// measured once; when that moves rows, the view stays on what it showed (or on the end).
void ChatThread::layOutWindow(bool toEnd)
{
    for (int pass = 0; pass < kMeasurePasses && measureWindow(toEnd); ++pass) {
    }
    drawBacking();
    // At the end before choosing what to keep, so that the end's bubbles stay.
    if (toEnd) messageHolder_->setY(area_->y() + area_->myHeight - backingHeight_);
    keepWindow();
    if (toEnd) area_->scrollToBottom();
    laidOutAt_ = viewTop();
}

// Builds the bubbles of the rows within a quarter of a view of the view; gives whether a new
// measure moved rows, so that the window is chosen again.
bool ChatThread::measureWindow(bool toEnd)
{
    const double view = area_->myHeight;
    const double top = toEnd ? std::max(rows_.contentHeight(), minBacking()) - view : viewTop() - shift();
    const auto [first, last] = rows_.within(top - view / 4, top + 1.25 * view);
    const auto [anchor, anchorEnd] = rows_.within(top, top + view);
    const double anchorAt = anchor < rows_.size() ? rows_.top(anchor) + shift() : 0;
    bool moved = false;
    for (std::size_t i = first; i < last; ++i)
        if (const auto bubble = bubbleFor(i)) moved = rows_.setMeasured(i, bubble->footprint()) || moved;
    if (!moved) return false;
    rows_.recompute();
    // The first row in view keeps its place on screen.
    if (!toEnd && anchor < anchorEnd)
        messageHolder_->setY(messageHolder_->y() + anchorAt - (rows_.top(anchor) + shift()));
    return true;
}

// The bubble of row i, built now if it was not; null when it was built and measured before.
std::shared_ptr<Message> ChatThread::bubbleFor(std::size_t i)
{
    const ThreadRows::Row& row = rows_[i];
    auto& bubble = built_[row.id];
    if (bubble && bubble->statusKept() != (row.own && row.notSent)) {
        messageHolder_->removeChild(bubble.get());
        bubble.reset();
    }
    if (bubble) {
        showUpload(*bubble, row);
        return rows_.measured(i) ? nullptr : bubble;
    }
    bubble = makeBubble(row);
    messageHolder_->addChild(bubble);
    return bubble;
}

// A kept bubble learns that its message went up.
void ChatThread::showUpload(Message& bubble, const ThreadRows::Row& row)
{
    if (!row.own || !row.uploaded || bubble.txtStatus().text() != sendingStatus) return;
    const SqlRows found = Globals::executeSQL(kMessage, "0", {{":id", row.id}});
    if (!found.empty()) bubble.setStatus(statusOf(found.front()));
}

// Keeps the bubbles within half a view of the view, in the thread's order, and drops the
// rest; a bubble that scrolls out and back does not churn.
void ChatThread::keepWindow()
{
    const double view = area_->myHeight;
    const double top = viewTop() - shift();
    const auto [first, last] = rows_.within(top - view / 2, top + 1.5 * view);
    std::unordered_map<std::string, std::shared_ptr<Message>> kept;
    messages_.clear();
    for (std::size_t i = first; i < last; ++i) {
        const auto it = built_.find(rows_[i].id);
        if (it == built_.end() || !it->second) continue;
        it->second->setY(rows_.top(i) + shift());
        messages_.push_back(it->second);
        kept.insert(*it);
        built_.erase(it);
    }
    for (const auto& [id, bubble] : built_)
        if (bubble) messageHolder_->removeChild(bubble.get());
    built_ = std::move(kept);
}

// The view's top in the bubbles' own coordinates.
double ChatThread::viewTop() const
{
    return area_->y() - messageHolder_->y();
}

double ChatThread::minBacking() const
{
    return messageBar_->y() - (chatDetails_->y() + chatDetails_->height());
}

// A thread shorter than the room between the header and the bar starts that much lower.
double ChatThread::shift() const
{
    return std::max(0.0, minBacking() - rows_.contentHeight());
}

void ChatThread::drawBacking()
{
    const double h = std::max(rows_.contentHeight(), minBacking());
    if (h == backingHeight_) return;
    backingHeight_ = h;
    auto& g = backing_->graphics();
    g.clear();
    g.beginFill(0xFFFFFF);
    g.drawRect(kBackingInset, 0, Globals::screenWidth - 2 * kBackingInset, h);
    g.endFill();
}

void ChatThread::clearMessages()
{
    for (const auto& [id, bubble] : built_)
        if (bubble) messageHolder_->removeChild(bubble.get());
    built_.clear();
    messages_.clear();
    rows_.assign({});
}

// A refused message changes how its bubble behaves and how much room it takes: the thread is
// reloaded for it.
void ChatThread::updateMessageLabel(const std::string& messageID)
{
    if (!rows_.has(messageID)) return;
    const SqlRows rows = Globals::executeSQL(kUploadState, "0", {{":id", messageID}});
    if (rows.empty()) return;
    if (rows.front()["not_sent"] == "1") return refresh();
    const auto it = built_.find(messageID);
    if (it != built_.end() && it->second && !rows.front().isNull("datetime_uploaded"))
        it->second->setStatus(sentPrefix + ContactItem::displayDate(rows.front()["datetime_uploaded"]));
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
    Globals::softKeyboard->attachTo(*txtMessage_, *caret_, with([](ChatThread& t) { t.showSoftKeyboard = true; }),
                                    with([](ChatThread& t) { t.stopTyping(); }),
                                    with([](ChatThread& t) { t.onType(); }));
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
    slide();
    if (!active) return;
    if (viewTop() != laidOutAt_) layOutWindow(false);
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

// The panel eases in and out, and lands exactly: a gap of less than a pixel closes, so an
// open thread stops moving.
void ChatThread::slide()
{
    const double w = Globals::screenWidth;
    const double rest = active ? 0 : w;
    const double gap = (x() - rest) * slideFactor;
    setX(std::abs(gap) < kRestGap ? rest : rest + gap);
}

// The bubbles end where the bar begins.
void ChatThread::followBar()
{
    area_->setY(messageBar_->y() - area_->myHeight);
    messageHolder_->setY(messageBar_->y() - messageHolder_->height());
}
