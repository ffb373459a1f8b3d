#pragma once
// One entry of the conversation list: the contact's picture (or the default icon), the name
// with each word capitalised, the newest message, its time, and the unread badge. As wide as
// the screen; drawn at the design width and scaled in proportion.

#include "DisplayObject.h"

#include <limits>
#include <memory>
#include <string>

namespace platform {
class TextField;
struct Image;
}  // namespace platform

class ContactItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "ContactItem";
    static constexpr const char* ellipsis = "\u2026";
    static constexpr double gutters = 4;  // the text field's own margins, 2 on each side

    // `date` is the newest message's stored time or ""; an empty `imageURL` means no picture.
    static std::shared_ptr<ContactItem> make(const std::string& controlID, const std::string& name,
                                             const std::string& subText, const std::string& date = "",
                                             std::int64_t newItems = 0, const std::string& imageURL = "",
                                             const std::string& canReply = "");

    // The date shown by a time of the form the messages are stored in.
    static std::string displayDate(const std::string& stored);

    std::string controlID;
    std::string canReply;
    double dateValue = std::numeric_limits<double>::quiet_NaN();  // milliseconds, NaN without a date
    std::string imageURL;

    platform::Symbol& avatar() const { return *avatar_; }
    platform::Symbol& notifIcon() const { return *notifIcon_; }
    platform::TextField& txtContactName() const { return *txtContactName_; }
    platform::TextField& txtSubtext() const { return *txtSubtext_; }
    platform::TextField& txtDate() const { return *txtDate_; }

protected:
    void built() override;

private:
    void showSubtext(const std::string& subText);
    void showUnread(std::int64_t count);
    void loadPicture();
    void pictureArrived(const platform::Image& picture);

    platform::Symbol* avatar_ = nullptr;
    platform::Symbol* notifIcon_ = nullptr;
    platform::TextField* txtContactName_ = nullptr;
    platform::TextField* txtSubtext_ = nullptr;
    platform::TextField* txtDate_ = nullptr;
};
