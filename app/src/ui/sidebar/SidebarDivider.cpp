/*
 * Makes divider rows from the layout and picks each one's section label by its place among the
 * dividers.
 */
#include "ui/sidebar/SidebarDivider.h"

#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

std::string SidebarDivider::labelFor(int position)
{
    switch (position) {
        case 1:
            return "Crew & Allotee Information";
        case 2:
            return "Connectivity Services";
        default:
            return "";
    }
}

std::shared_ptr<SidebarDivider> SidebarDivider::make(int position)
{
    auto divider = platform::LayoutLibrary::instance().create<SidebarDivider>(layoutName);
    // Relies on create() having run built() already, as txtLabel_ is null until then.
    divider->txtLabel_->setText(labelFor(position));
    return divider;
}

void SidebarDivider::built()
{
    txtLabel_ = &part<platform::TextField>("txtLabel");
}

const std::string& SidebarDivider::label() const
{
    return txtLabel_->text();
}
