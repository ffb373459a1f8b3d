/*
 * Builds a promotion row with a details panel that fades in and out. make sets the texts and
 * starts the picture load; when the picture arrives, the strip, title, date and shade are placed
 * to suit its height and onGrown is called. Each call of fade moves the panel one step towards the
 * state showDetails asks for. load_ is zero when no request is recorded, and removing the row
 * cancels a pending one.
 */
#include "ui/screens/promotions/PromotionItem.h"

#include "Globals.h"
#include "platform/display/Bitmap.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/screens/FeedPicture.h"
#include "ui/screens/news/NewsItem.h"

#include <cmath>

using platform::TextField;

std::shared_ptr<PromotionItem> PromotionItem::make(const std::string& header, const std::string& strDate,
                                                   const std::string& strContent, const std::string& imgURL)
{
    auto item = platform::LayoutLibrary::instance().create<PromotionItem>(layoutName);
    item->txtHeader_->setText(header);
    item->txtDate_->setText(strDate);
    item->layOutContent(NewsItem::cleanContent(strContent));
    item->setScale(Globals::screenWidth / item->designWidth());
    item->setCacheAsBitmap(true);
    PromotionItem* raw = item.get();
    // The row cancels the load when it goes, so the callback never outlives it.
    // Shown across the row's width: decoded to that width, whatever the picture's own size.
    const platform::PictureSize shown{static_cast<int>(std::ceil(item->designWidth() * Globals::scale)), 0};
    item->load_ = platform::services().images->load(FeedPicture::address(imgURL), shown,
                                                    [raw](std::optional<platform::Image> picture) {
                                                        raw->load_ = 0;
                                                        // A failed or null picture leaves the placeholder
                                                        // and the first layout in place, and onGrown is not
                                                        // called.
                                                        if (picture && !picture->isNull())
                                                            raw->pictureArrived(*picture);
                                                    });
    return item;
}

void PromotionItem::built()
{
    txtHeader_ = &part<TextField>("txtHeader");
    txtDate_ = &part<TextField>("txtDate");
    promotionDetails_ = &part<platform::Symbol>("promotionDetails");
    txtContent_ = &promotionDetails_->part<TextField>("txtContent");
    greyBG_ = &promotionDetails_->part("greyBG");
    bottomThing_ = &part("bottomThing");
    placeholder_ = &part("placeholder");
    scrim_ = &part("scrim");
    promotionDetails_->setAlpha(0);
}

void PromotionItem::layOutContent(const std::string& content)
{
    txtContent_->setWordWrap(false);
    txtContent_->setAutoSize(TextField::AutoSize::Left);
    txtContent_->setText(content);
    if (txtContent_->width() > contentWrapWidth) {
        txtContent_->setWordWrap(true);
        txtContent_->setWidth(contentWrapWidth);
    }
    centreContent();
    promotionDetails_->setCacheAsBitmap(true);
}

void PromotionItem::centreContent()
{
    // Half the spare width goes on each side: a ground 320 wide and a text 280 wide give an inset
    // of 20.
    txtContent_->setX(greyBG_->x() + (greyBG_->width() - txtContent_->width()) / 2);
    txtContent_->setY((greyBG_->height() - txtContent_->height()) / 2);
}

void PromotionItem::pictureArrived(const platform::Image& picture)
{
    image_ = picture;
    auto bitmap = std::make_shared<platform::Bitmap>(picture);
    bitmap->setName("picture");
    bitmap->setScale(designWidth() / picture.width);
    // Index 0 puts the picture behind the row's other parts.
    addChildAt(bitmap, 0);
    placeholder_->setVisible(false);
    const double pictureHeight = bitmap->height();
    // The strip only ever moves down: from 150, a picture 180 high pushes it to 180, while one 120
    // high leaves it.
    if (bottomThing_->y() < pictureHeight) bottomThing_->setY(pictureHeight);
    greyBG_->setHeight(pictureHeight);
    // The ground has just changed height, so the text is centred again.
    centreContent();
    // Placed from the bottom up: the title is measured from the strip and the date from the title,
    // so the strip must be settled first.
    txtHeader_->setY(bottomThing_->y() - headerAboveStrip - txtHeader_->height());
    txtDate_->setY(txtHeader_->y() - txtDate_->height());
    // The shade that keeps the title readable follows it down the picture.
    scrim_->setY(bottomThing_->y() - scrim_->height());
    // Comes after the parts have been moved, so a listener that measures the row sees its new
    // height.
    if (onGrown) onGrown();
    bitmap->setCacheAsBitmap(true);
}

void PromotionItem::fade()
{
    const double alpha = promotionDetails_->alpha();
    if (showDetails) {
        // Calls from 0 give 0.02, 0.06, 0.14, 0.30, 0.62 and then 1, capped by min. The added 0.01
        // gets it started, as doubling 0 would stay at 0.
        if (alpha < 1) promotionDetails_->setAlpha(std::min(1.0, (alpha + 0.01) * 2));
    } else if (alpha > 0) {
        // Each call keeps 70 percent: 1, 0.7, 0.49 and so on.
        promotionDetails_->setAlpha(alpha * 0.7);
    }
    // Title and date switch at once, without waiting for the fade.
    txtHeader_->setVisible(!showDetails);
    txtDate_->setVisible(!showDetails);
}

void PromotionItem::onRemove()
{
    cancelLoad();
    DisplayObject::onRemove();
}

void PromotionItem::cancelLoad()
{
    if (load_) platform::services().images->cancel(load_);
    load_ = 0;
}
