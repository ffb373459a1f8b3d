/*
 * Builds one conversation row from its layout and fills it with a contact's data. make() writes
 * the texts, badge and scale through the part pointers that built() stores, so built() has to run
 * before any of them. The picture is requested last and comes back through pictureArrived(), which
 * swaps the avatar's look and lays a bitmap over it.
 */
#include "ui/screens/messenger/ContactItem.h"

#include "Globals.h"
#include "platform/display/Bitmap.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

namespace {

constexpr int kBadgeLook = 2;
constexpr int kPictureLook = 2;

// Drops the last UTF-8 character with its continuation bytes.
void dropLastCharacter(std::string& text)
{
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    // What remains at the end is a lead byte or a plain ASCII letter: for the bytes C3 A9 the loop
    // takes A9 and this takes C3.
    if (!text.empty()) text.pop_back();
}

}  // namespace

std::shared_ptr<ContactItem> ContactItem::make(const std::string& controlID, const std::string& name,
                                               const std::string& subText, const std::string& date,
                                               std::int64_t newItems, const std::string& imageURL,
                                               const std::string& canReply)
{
    auto item = platform::LayoutLibrary::instance().create<ContactItem>(layoutName);
    item->controlID = controlID;
    item->canReply = canReply;
    item->imageURL = imageURL;
    item->txtContactName_->setText(Globals::firstLetterUpperCase(name));
    item->showSubtext(subText);
    item->txtDate_->setText(displayDate(date));
    // Without a date the field keeps its NaN, which compares false with every number.
    if (!date.empty()) item->dateValue = static_cast<double>(Globals::parseUTCDate(date).utcMillis());
    item->showUnread(newItems);
    // One factor for both axes keeps the proportions: a 720 wide screen over a 360 wide design
    // gives 2.
    item->setScale(Globals::screenWidth / item->designWidth());
    if (!imageURL.empty()) item->loadPicture();
    return item;
}

std::string ContactItem::displayDate(const std::string& stored)
{
    if (stored.empty()) return "";
    const DateTime at = Globals::parseUTCDate(stored);
    return Globals::dateToString(at) + " " + Globals::dateToHours(at);
}

void ContactItem::built()
{
    avatar_ = &part<platform::Symbol>("avatar");
    notifIcon_ = &part<platform::Symbol>("notifIcon");
    txtContactName_ = &part<platform::TextField>("txtContactName");
    txtSubtext_ = &part<platform::TextField>("txtSubtext");
    txtDate_ = &part<platform::TextField>("txtDate");
    notifIcon_->setVisible(false);
}

// A message longer than the line ends in an ellipsis rather than a cut-off letter.
void ContactItem::showSubtext(const std::string& subText)
{
    txtSubtext_->setText(subText);
    const double room = txtSubtext_->width() - gutters;
    if (txtSubtext_->textWidth() <= room) return;
    std::string text = subText;
    // Each pass measures the text together with the ellipsis, so the ellipsis itself has to fit.
    // If nothing else does, the ellipsis alone remains.
    while (!text.empty()) {
        dropLastCharacter(text);
        txtSubtext_->setText(text + ellipsis);
        if (txtSubtext_->textWidth() <= room) return;
    }
}

void ContactItem::showUnread(std::int64_t count)
{
    // built() has already hidden the badge, so a zero needs no work on a new row.
    if (count == 0) return;
    notifIcon_->gotoLook(kBadgeLook);
    notifIcon_->setVisible(true);
    notifIcon_->part<platform::TextField>("txtLabel").setText(std::to_string(count));
}

// The entry may be gone when the picture arrives; a failed fetch keeps the default icon.
void ContactItem::loadPicture()
{
    // A weak pointer keeps a pending request from prolonging the row's life.
    std::weak_ptr<platform::Element> self = weak_from_this();
    Globals::loadImage(
        imageURL,
        [self](const platform::Image& picture) {
            if (auto item = std::static_pointer_cast<ContactItem>(self.lock())) item->pictureArrived(picture);
        },
        [] {}, true);
}

void ContactItem::pictureArrived(const platform::Image& picture)
{
    if (picture.isNull()) return;
    avatar_->gotoLook(kPictureLook);
    auto bitmap = std::make_shared<platform::Bitmap>(picture);
    bitmap->setName("picture");
    // Both sides take the avatar's unscaled design size, whatever the picture's own proportions,
    // because the row's scale applies on top.
    bitmap->setWidth(avatar_->designWidth());
    bitmap->setHeight(avatar_->designHeight());
    avatar_->addChild(bitmap);
    bitmap->setMask(avatar_->partPtr("pictureMask"));
}
