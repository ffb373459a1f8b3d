#include "ui/screens/news/NewsScreen.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/FeedScreen.h"
#include "ui/screens/news/NewsDetails.h"
#include "ui/screens/news/NewsItem.h"

#include <algorithm>
#include <cmath>

using platform::Event;
using platform::EventType;

std::shared_ptr<NewsScreen> NewsScreen::make()
{
    return platform::LayoutLibrary::instance().create<NewsScreen>(layoutName);
}

void NewsScreen::built()
{
    newsItemContainer_ = &part<TransparentObject>("newsItemContainer");
    newsDetails_ = &part<NewsDetails>("newsDetails");
    noDataError_ = &part("noDataError");
    backdrop_ = &part("backdrop");
}

void NewsScreen::onAdded()
{
    const double w = Globals::screenWidth, h = Globals::windowHeight;
    backdrop_->setWidth(w);
    backdrop_->setHeight(h);
    noDataError_->setScale(w / designWidth());

    // The list's bar lies above the rows, the details' bar above the panel.
    listArea_ = makeArea(static_cast<std::size_t>(indexOf(newsItemContainer_)) + 1);
    listArea_->updateSelf();
    detailsArea_ = makeArea(static_cast<std::size_t>(indexOf(newsDetails_)) + 1);
    // The viewport starts off screen to the right, where the panel waits, and follows it.
    detailsArea_->setX(w);
    detailsArea_->followsX = true;
    detailsArea_->updateSelf();

    populate();

    listArea_->setTarget(partPtr("newsItemContainer"));
    drawScrollbar(*listArea_);
    detailsArea_->setTarget(partPtr("newsDetails"));
    detailsArea_->stretchLimit = 0;
    drawScrollbar(*detailsArea_);

    pressListener_ = on(EventType::Press, [this](Event& e) { pressY_ = e.stagePoint.y; });
    frameListener_ = on(EventType::Frame, [this](Event&) { keepPicturesNear(); });
}

std::shared_ptr<ScrollableArea> NewsScreen::makeArea(std::size_t index)
{
    auto area = std::make_shared<ScrollableArea>();
    area->setWidth(Globals::screenWidth);
    area->setHeight(Globals::windowHeight);
    area->scrollsY = true;
    area->stretchLimit = stretchLimit;
    addChildAt(area, index);
    return area;
}

void NewsScreen::onRemove()
{
    clearItems();
    if (pressListener_) off(pressListener_);
    if (frameListener_) off(frameListener_);
    pressListener_ = frameListener_ = 0;
    DisplayObject::onRemove();
}

// ---------------------------------------------------------------- the list

void NewsScreen::populate()
{
    FeedScreen::request(
        *this, std::string(ContentApi::GetNews), loadingText, cacheEntry,
        {{std::string(ContentApi::Param::page_number), "0"}}, [this](const std::string& answer) { showFresh(answer); },
        [this] { showCached(); });
}

void NewsScreen::showFresh(const std::string& answer)
{
    clearItems();
    buildList(answer);
}

// The server could not be reached: the last good list, if there is one, with no message.
void NewsScreen::showCached()
{
    const std::string cached = Globals::readFile(cacheEntry);
    if (!cached.empty()) buildList(cached);
}

void NewsScreen::buildList(const std::string& answer)
{
    noDataError_->setVisible(false);
    newsItemContainer_->setScale(1);
    const AnswerReader reader(answer);
    for (const AnswerNode& article : reader.root().child("news").elements()) {
        addItem(NewsItem::make(article.child("title").text(), FeedScreen::datePart(article.child("entry_date").text()),
                               article.child("body").text(), article.child("image_url").text()));
    }
    drawScrollbar(*listArea_);
    // Rows far down the list do not hold their pictures until they come near.
    keepPicturesNear();
}

void NewsScreen::addItem(const std::shared_ptr<NewsItem>& item)
{
    const double y = items_.empty() ? 0 : items_.back()->y() + items_.back()->height();
    items_.push_back(item);
    const int n = static_cast<int>(items_.size());
    // Named by position, so that scripts and tests can find a row.
    item->setName("newsItem" + std::to_string(n));
    newsItemContainer_->addChild(item);
    item->gotoLook(n % 2 + 1);
    item->setY(y);
    NewsItem* raw = item.get();
    item->armTap([this, raw](Event&) { onItemTap(*raw); });
}

void NewsScreen::clearItems()
{
    for (const auto& item : items_) {
        item->disarmTap();
        newsItemContainer_->removeChild(item.get());
    }
    items_.clear();
}

// Fifty pictures decoded at once would take the memory of a small phone: only the rows near
// the screen hold theirs.
void NewsScreen::keepPicturesNear()
{
    const double screen = Globals::screenHeight;
    if (screen <= 0) return;
    const platform::Transform toStage = newsItemContainer_->globalTransform();
    for (const auto& item : items_) {
        // The row's drawn height: its bounds would walk all its parts, every frame.
        const double rowTop = toStage.map({0, item->y()}).y;
        const double rowBottom = toStage.map({0, item->y() + item->designHeight() * item->scaleY()}).y;
        const double away = std::max({0.0, rowTop - screen, -rowBottom}) / screen;
        if (away > releaseScreens)
            item->releasePicture();
        else if (away <= restoreScreens)
            item->restorePicture();
    }
}

// ---------------------------------------------------------------- details

void NewsScreen::onItemTap(NewsItem& item)
{
    const platform::Stage* st = stage();
    if (!st || std::abs(st->pointer().y - pressY_) >= tapPixels) return;
    newsDetails_->setY(detailsArea_->y());
    newsDetails_->display(item);
    // A new article has a new length: the bar follows it.
    drawScrollbar(*detailsArea_);
}

// The bars of the list screens: none across, one down the right edge, 3 units in and thick.
void NewsScreen::drawScrollbar(ScrollableArea& area) const
{
    const platform::Element* target = area.target();
    // Without content there is no length to draw a bar for.
    if (!target || target->height() <= 0) return;
    area.setScrollbar(0, 2, 3 * Globals::scale, 3 * Globals::scale);
}
