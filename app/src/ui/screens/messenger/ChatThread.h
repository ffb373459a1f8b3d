#pragma once
// One conversation, on a white panel that slides in from the right over the conversation
// list: the header (back, picture, name), the messages as speech bubbles scrolled above the
// message bar, and the bar with its field, edited through the soft keyboard, and the send
// button. A sent message is stored as a pending row that the synchronisation uploads.
// The thread keeps every row of the conversation but bubbles only for the rows near the screen:
// they are built as the thread scrolls to them and dropped once it is far past them, and a
// bubble whose message did not change outlives a reload on send and arrival.

#include "DisplayObject.h"
#include "ui/screens/messenger/ThreadRows.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Message;
class ScrollableArea;
class SqlRow;
namespace platform {
class Shape;
class TextField;
}  // namespace platform

class ChatThread : public DisplayObject {
public:
    static constexpr const char* placeholder = "Type your message here...";
    static constexpr const char* sendingStatus = "Sending..";
    static constexpr const char* sentPrefix = "Sent ";
    static constexpr const char* notSentStatus = "Not sent — tap to retry or delete";
    static constexpr const char* notSentTitle = "Not sent";
    static constexpr const char* notSentQuestion = "Send this message again, or delete it?";
    static constexpr const char* retryLabel = "Retry";
    static constexpr const char* deleteLabel = "Delete";
    // The longest message the messaging service accepts, in UTF-8 bytes.
    static constexpr std::size_t maxMessageBytes = 4000;
    static constexpr double messageSpacing = 30;
    static constexpr double stretchLimit = 0.7;
    static constexpr double slideFactor = 0.5;
    static constexpr double barFactor = 0.6;
    // The field grows right from here until it is this wide; then its end stays in view.
    static constexpr double fieldLeft = 38;
    static constexpr double fieldWidthLimit = 250;

    std::string currentControlID;  // the thread opened last; kept after it closes
    bool active = false;
    bool showSoftKeyboard = false;
    double margin = 0;
    // Called when the thread closes, so the list can drop the unread counts just read.
    std::function<void()> onDismiss;
    // Called when a message has been stored for upload, so that it goes at once.
    std::function<void()> onSend;

    void display(const std::string& controlID, const std::string& contactName, const std::string& imageFilename);
    void refresh();
    void dismiss();
    // Shows the row's state on its bubble once its upload has been answered.
    void updateMessageLabel(const std::string& messageID = "");
    // False for a conversation that cannot be written to: it shows no message bar.
    bool writable() const { return writable_; }
    void update();
    void onType();
    // Releases the soft keyboard when it edits this thread's field.
    void releaseKeyboard();

    // The bubbles that exist, in the thread's order: those near the screen.
    const std::vector<std::shared_ptr<Message>>& messages() const { return messages_; }
    // Every row of the conversation, built or not.
    const ThreadRows& rows() const { return rows_; }
    platform::Symbol& messageBar() const { return *messageBar_; }
    platform::Symbol& chatDetails() const { return *chatDetails_; }
    platform::TextField& txtMessage() const { return *txtMessage_; }
    platform::Element& messageHolder() const { return *messageHolder_; }
    platform::Shape& backing() const { return *backing_; }
    ScrollableArea& area() const { return *area_; }

protected:
    void built() override;
    void onAdded() override;

private:
    void setUpBar();
    void setUpArea();
    void arm();
    void showPicture(const std::string& imageFilename);
    void addAvatar(const platform::ElementPtr& picture);
    void loadConversation();
    void estimateRows();
    std::shared_ptr<Message> makeBubble(const ThreadRows::Row& row);
    void showUpload(Message& bubble, const ThreadRows::Row& row);
    void offerRetryOrDelete(Message& bubble);
    void retry(const std::string& messageID);
    void remove(const std::string& messageID);
    void showWritable();
    std::string statusOf(const SqlRow& row) const;
    void arrangeItems();
    void layOutWindow(bool toEnd);
    bool measureWindow(bool toEnd);
    void keepWindow();
    std::shared_ptr<Message> bubbleFor(std::size_t i);
    double viewTop() const;
    double minBacking() const;
    double shift() const;
    void drawBacking();
    void clearMessages();
    void send();
    void startTyping();
    void stopTyping();
    void resetField();
    void followBar();
    void slide();

    platform::Element* background_ = nullptr;
    platform::Symbol* messageHolder_ = nullptr;
    platform::Symbol* messageBar_ = nullptr;
    platform::Symbol* chatDetails_ = nullptr;
    platform::Symbol* avatar_ = nullptr;
    platform::TextField* txtMessage_ = nullptr;
    platform::TextField* txtContactName_ = nullptr;
    platform::Element* caret_ = nullptr;
    std::shared_ptr<platform::Shape> backing_;
    std::shared_ptr<ScrollableArea> area_;
    std::vector<std::shared_ptr<Message>> messages_;
    ThreadRows rows_{messageSpacing};
    std::unordered_map<std::string, std::shared_ptr<Message>> built_;  // by message id
    bool estimated_ = false;
    double laidOutAt_ = 0;  // the view's top when the bubbles were last chosen
    double backingHeight_ = -1;
    int pictureRequest_ = 0;  // the newest picture fetch; older ones arrive too late
    bool writable_ = true;
};
