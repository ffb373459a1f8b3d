/*
 * Builds a screen from its layout, showing only a given heading at the app's scale.
 */
#include "ui/screens/PlaceholderScreen.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

std::shared_ptr<PlaceholderScreen> PlaceholderScreen::make(const std::string& title)
{
    auto screen = platform::LayoutLibrary::instance().create<PlaceholderScreen>(layoutName);
    // Relies on create() having run built(), which sets txtHeading_; until then the pointer is
    // unusable.
    screen->txtHeading_->setText(title);
    screen->setScale(Globals::scale);
    return screen;
}

void PlaceholderScreen::built() { txtHeading_ = &part<platform::TextField>("txtHeading"); }

const std::string& PlaceholderScreen::heading() const { return txtHeading_->text(); }
