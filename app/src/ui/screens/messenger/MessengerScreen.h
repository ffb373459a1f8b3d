#pragma once
// The Messenger module's screen: the list of conversations, newest first, and the chat thread
// panel over it that a tap on an entry opens. While it shows it runs the synchronisation with
// the messaging service: one check at once, then one every 301 frames.

#include "DisplayObject.h"

#include <memory>
#include <vector>

class ChatThread;
class ContactItem;
class MessageSync;
class ScrollableArea;
class TransparentObject;

class MessengerScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "MessengerScreen";

    static std::shared_ptr<MessengerScreen> make();

    // Rebuilds the list whole from the contacts and the stored messages.
    void refresh();
    void checkNewMessages();

    const std::vector<std::shared_ptr<ContactItem>>& items() const { return items_; }
    ChatThread& chatThread() const { return *chatThread_; }
    TransparentObject& contactItemContainer() const { return *contactItemContainer_; }
    MessageSync& sync() const { return *sync_; }
    ScrollableArea* listArea() const { return listArea_.get(); }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    void clearItems();
    void onFrame();
    void scrollList();
    bool scrolledSincePress() const;

    platform::Element* backdrop_ = nullptr;
    TransparentObject* contactItemContainer_ = nullptr;
    ChatThread* chatThread_ = nullptr;
    std::vector<std::shared_ptr<ContactItem>> items_;
    std::shared_ptr<MessageSync> sync_;
    std::shared_ptr<ScrollableArea> listArea_;
    double pressY_ = 0;
    platform::ListenerId frameListener_ = 0;
};
