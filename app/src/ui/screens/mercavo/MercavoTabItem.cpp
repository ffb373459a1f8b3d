#include "ui/screens/mercavo/MercavoTabItem.h"

#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

using platform::TextField;

std::shared_ptr<MercavoTabItem> MercavoTabItem::make(const std::string& strName)
{
    auto tab = platform::LayoutLibrary::instance().create<MercavoTabItem>(layoutName);
    tab->txtTabName_->setText(strName);
    tab->fitBody();
    return tab;
}

void MercavoTabItem::built()
{
    txtTabName_ = &part<TextField>("txtTabName");
    tabBody_ = &part<platform::Symbol>("tabBody");
    // The text belongs to the body's drawing: presses on it count as presses on the tab.
    txtTabName_->setMouseEnabled(false);
}

const std::string& MercavoTabItem::name() const
{
    return txtTabName_->text();
}

// One line sized to the text; the body grows to the text plus its left margin on both sides.
void MercavoTabItem::fitBody()
{
    txtTabName_->setWordWrap(false);
    txtTabName_->setAutoSize(TextField::AutoSize::Left);
    const double needed = txtTabName_->width() + 2 * txtTabName_->x();
    if (needed > tabBody_->width()) tabBody_->setWidth(needed);
}

void MercavoTabItem::setSelected(bool selected)
{
    tabBody_->gotoLook(selected ? selectedLook : normalLook);
}
