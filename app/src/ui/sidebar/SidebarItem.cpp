/*
 * Puts one module row together and lets its owner change the badge and the tap handler. make()
 * creates the row from the layout, with built() filling the part pointers, and then sets name,
 * badge and icon. The remaining methods work straight on those parts without null checks, so a row
 * has to come from the layout.
 */
#include "ui/sidebar/SidebarItem.h"

#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

#include <map>

using platform::TextField;

std::shared_ptr<SidebarItem> SidebarItem::make(int id, const std::string& txtTitle)
{
    auto item = platform::LayoutLibrary::instance().create<SidebarItem>(layoutName);
    item->id = id;
    item->txtTitle = txtTitle;
    item->txtItemName_->setText(txtTitle);
    // Fully transparent, yet still the object that carries the release listener set by
    // armSelect().
    item->whiteObject_->setAlpha(0);
    item->hideBadge();
    // An id without a look keeps the icon the layout starts with.
    if (const auto look = iconLook(id)) item->icon(*look);
    return item;
}

std::optional<int> SidebarItem::iconLook(int id)
{
    // Several ids may share a look: 1, 21, 33 and 36 all give 1. An id not listed, such as 5,
    // gives nullopt.
    static const std::map<int, int> looks = {
        {1, 1},  {21, 1}, {2, 2},  {22, 2}, {3, 10},  {23, 10}, {4, 4},   {24, 4}, {6, 6},  {26, 6},  {7, 7},
        {8, 11}, {9, 12}, {10, 9}, {11, 8}, {13, 3},  {14, 13}, {15, 14}, {17, 5}, {25, 5}, {18, 17}, {27, 17},
        {19, 7}, {28, 7}, {20, 7}, {29, 7}, {30, 18}, {34, 18}, {31, 2},  {35, 2}, {33, 1}, {36, 1},
    };
    const auto it = looks.find(id);
    if (it == looks.end()) return std::nullopt;
    return it->second;
}

void SidebarItem::built()
{
    txtItemName_ = &part<TextField>("txtItemName");
    sideIcon_ = &part<platform::Symbol>("sideIcon");
    notifIcon_ = &part("notifIcon");
    badgeText_ = &part<TextField>("notifIcon/txtLabel");
    whiteObject_ = &part("whiteObject");
}

const std::string& SidebarItem::shownName() const
{
    return txtItemName_->text();
}

void SidebarItem::icon(int look)
{
    sideIcon_->gotoLook(look);
}

int SidebarItem::currentIcon() const
{
    return sideIcon_->currentLook();
}

void SidebarItem::showBadge(const std::string& label)
{
    badgeText_->setText(label);
    notifIcon_->setVisible(true);
}

void SidebarItem::hideBadge()
{
    notifIcon_->setVisible(false);
    badgeText_->setText("");
}

bool SidebarItem::badgeVisible() const
{
    return notifIcon_->visible();
}

const std::string& SidebarItem::badgeLabel() const
{
    return badgeText_->text();
}

void SidebarItem::armSelect(platform::Listener onRelease)
{
    // Without this the earlier handler would stay attached with its id lost, and one tap would run
    // both.
    disarmSelect();
    selectListener_ = whiteObject_->on(platform::EventType::Release, std::move(onRelease));
}

void SidebarItem::disarmSelect()
{
    if (selectListener_) whiteObject_->off(selectListener_);
    selectListener_ = 0;
}
