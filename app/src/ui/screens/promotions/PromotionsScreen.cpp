/*
 * Sets the shared feed up for promotions and adds what rows with late pictures and fading overlays
 * need. A tap only changes the rows' showDetails flags; the frame listener then fades every row
 * towards its flag. Rows are stacked when placed, and stacked again whenever a picture arrives and
 * its row grows, since everything below has to move.
 */
#include "ui/screens/promotions/PromotionsScreen.h"

#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/screens/promotions/PromotionItem.h"

PromotionsScreen::PromotionsScreen()
    : FeedScreen({.path = ContentApi::GetPromotions,
                  .loadingText = loadingText,
                  .cacheEntry = cacheEntry,
                  .listElement = "promotions",
                  .rowName = "promotionItem",
                  .pageParameter = false,
                  .cacheFirst = true,
                  .stretchLimit = 0.6,
                  .pressesOnStage = true})
{
}

std::shared_ptr<PromotionsScreen> PromotionsScreen::make()
{
    return platform::LayoutLibrary::instance().create<PromotionsScreen>(layoutName);
}

void PromotionsScreen::onAdded()
{
    FeedScreen::onAdded();
    frameListener_ = on(platform::EventType::Frame, [this](platform::Event&) {
        for (std::size_t i = 0; i < items().size(); ++i) row(i).fade();
    });
}

void PromotionsScreen::onRemove()
{
    // The listener goes before the base class takes the screen down, and the zeroed id keeps a
    // second removal from calling off() again.
    if (frameListener_) off(frameListener_);
    frameListener_ = 0;
    FeedScreen::onRemove();
}

std::shared_ptr<DisplayObject> PromotionsScreen::makeRow(const AnswerNode& entry)
{
    auto row = PromotionItem::make(entry.child("title").text(), datePart(entry.child("entry_date").text()),
                                   entry.child("description").text(), entry.child("image_url").text());
    // The screen clears its rows before it goes, so the row never calls a screen that is gone.
    row->onGrown = [this] { rearrangeItems(); };
    return row;
}

void PromotionsScreen::placeRow(DisplayObject& row, std::size_t k, bool)
{
    // Looks alternate 2, 1, 2: row 0 gives (0 + 1) % 2 + 1 = 2, row 1 gives 1.
    row.gotoLook(static_cast<int>((k + 1) % 2 + 1));
    row.setY(k == 0 ? 0 : items()[k - 1]->y() + items()[k - 1]->height());
}

void PromotionsScreen::rearrangeItems()
{
    double y = 0;
    for (const auto& item : items()) {
        item->setY(y);
        y += item->height();
    }
}

void PromotionsScreen::onRowTap(DisplayObject& tapped)
{
    for (std::size_t i = 0; i < items().size(); ++i) {
        PromotionItem& r = row(i);
        // A tap on the open row closes it; a tap on another opens that one and closes the rest.
        r.showDetails = &r == &tapped ? !r.showDetails : false;
    }
}

PromotionItem& PromotionsScreen::row(std::size_t i) const
{
    return item<PromotionItem>(i);
}
