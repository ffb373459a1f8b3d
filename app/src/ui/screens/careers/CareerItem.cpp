/*
 * Builds a careers row in one go: make() creates it from its layout, by which time built() must
 * have set the text field pointers, then fills, scales and caches it.
 */
#include "ui/screens/careers/CareerItem.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/screens/news/NewsItem.h"

using platform::TextField;

std::shared_ptr<CareerItem> CareerItem::make(const std::string& header, const std::string& strDate,
                                             const std::string& strContent, const std::string&)
{
    auto item = platform::LayoutLibrary::instance().create<CareerItem>(layoutName);
    item->txtHeader_->setText(header);
    item->txtDate_->setText(strDate);
    item->txtContent_->setText(NewsItem::cleanContent(strContent));
    // One factor for both axes keeps the proportions: a design width of 640 on a screen 320 wide
    // gives 0.5.
    item->setScale(Globals::screenWidth / item->designWidth());
    item->setCacheAsBitmap(true);
    return item;
}

void CareerItem::built()
{
    txtHeader_ = &part<TextField>("txtHeader");
    txtDate_ = &part<TextField>("txtDate");
    txtContent_ = &part<TextField>("txtContent");
}
