/*
 * Supplies what sets the links grid apart from other FeedScreens: the settings for the base
 * constructor, a row built from one answer entry, and the placing and tap action of a row. gridY_
 * carries the top of the current grid line from one placeRow call to the next, so rows must be
 * placed in index order, beginning with 0.
 */
#include "ui/screens/links/LinksScreen.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/Services.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/screens/links/LinkItem.h"

LinksScreen::LinksScreen()
    : FeedScreen({.path = ContentApi::GetLinks,
                  .loadingText = loadingText,
                  .cacheEntry = cacheEntry,
                  .listElement = "links",
                  .rowName = "linkItem",
                  .pageParameter = true,
                  .cacheFirst = false,
                  .stretchLimit = 0,
                  .pressesOnStage = true})
{
}

std::shared_ptr<LinksScreen> LinksScreen::make()
{
    return platform::LayoutLibrary::instance().create<LinksScreen>(layoutName);
}

void LinksScreen::built()
{
    FeedScreen::built();
    backdrop_ = &part("backdrop");
}

void LinksScreen::onAdded()
{
    backdrop_->setPosition(0, 0);
    backdrop_->setWidth(Globals::screenWidth);
    backdrop_->setHeight(Globals::windowHeight);
    FeedScreen::onAdded();
}

std::shared_ptr<DisplayObject> LinksScreen::makeRow(const AnswerNode& entry)
{
    return LinkItem::make(entry.child("title").text(), entry.child("link").text(), entry.child("image_url").text());
}

// Two columns; a grid line starts below the right-hand row of the line above.
void LinksScreen::placeRow(DisplayObject& row, std::size_t k, bool fresh)
{
    // Row 0 starts the grid afresh, so a refilled list does not continue below the previous one.
    if (k == 0) gridY_ = gap;
    const double margin = fresh ? freshMargin : cachedMargin;
    row.setScale(Globals::scale);
    row.setY(gridY_);
    if (k % 2 == 0) {
        row.setX(margin);
    } else {
        row.setX(Globals::screenWidth - row.width() - margin);
        // With a gap of 20 and rows 100 high, rows 0 and 1 stand at y 20 and rows 2 and 3 at 140.
        gridY_ += row.height() + gap;
    }
}

void LinksScreen::onRowTap(DisplayObject& tapped)
{
    // The browser opens web addresses only; anything else from the server is refused there.
    platform::services().browser->open(static_cast<LinkItem&>(tapped).myURL());
}

LinkItem& LinksScreen::row(std::size_t i) const
{
    return item<LinkItem>(i);
}
