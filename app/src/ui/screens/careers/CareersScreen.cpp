/*
 * Describes the careers feed to FeedScreen and supplies the two steps that differ per feed:
 * makeRow turns an answer entry into a CareerItem, and placeRow gives it its look and position.
 */
#include "ui/screens/careers/CareersScreen.h"

#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/screens/careers/CareerItem.h"

CareersScreen::CareersScreen()
    : FeedScreen({.path = ContentApi::GetCareers,
                  .loadingText = loadingText,
                  .cacheEntry = cacheEntry,
                  .listElement = "careers",
                  .rowName = "careerItem",
                  .pageParameter = false,
                  .cacheFirst = true,
                  .stretchLimit = 0.6,
                  .pressesOnStage = false})
{
}

std::shared_ptr<CareersScreen> CareersScreen::make()
{
    return platform::LayoutLibrary::instance().create<CareersScreen>(layoutName);
}

std::shared_ptr<DisplayObject> CareersScreen::makeRow(const AnswerNode& entry)
{
    // The image address is passed along only to fill make()'s signature; CareerItem ignores it.
    return CareerItem::make(entry.child("title").text(), datePart(entry.child("entry_date").text()),
                            entry.child("description").text(), entry.child("image_url").text());
}

// Every row has the same height: row k lies k rows down.
void CareersScreen::placeRow(DisplayObject& row, std::size_t k, bool)
{
    // Looks count from 1 and alternate: k = 0 gives look 2, k = 1 look 1, k = 2 look 2 again.
    row.gotoLook(static_cast<int>((k + 1) % 2 + 1));
    row.setY(static_cast<double>(k) * row.height());
}

CareerItem& CareersScreen::row(std::size_t i) const
{
    // The cast to CareerItem holds because makeRow creates no other kind of row.
    return item<CareerItem>(i);
}
