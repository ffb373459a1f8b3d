/*
 * Runs a content list from request to tappable rows. onAdded() sets up the scroll area and calls
 * populate(), which may show the cached list first and then sends the request; answered() replaces
 * the rows, while failed() falls back to the cache or shows the notice. Both sources go through
 * build(), which asks the derived screen to make and place each row. Rows and their release
 * listeners sit in two parallel vectors that must grow and shrink together.
 */
#include "ui/screens/FeedScreen.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/Stage.h"
#include "ui/ScrollableArea.h"

#include <cmath>

using platform::Event;
using platform::EventType;

std::string FeedScreen::datePart(const std::string& entryDate)
{
    return entryDate.substr(0, entryDate.find('T'));
}

bool FeedScreen::readable(const AnswerReader& reader)
{
    return reader.ok() && reader.root().isElement();
}

void FeedScreen::built()
{
    itemHolder_ = &part<TransparentObject>("itemHolder");
    noDataError_ = findPart("noDataError");
}

void FeedScreen::onAdded()
{
    if (noDataError_) {
        // Scaled before it is positioned, because the height read below depends on the scale.
        noDataError_->setScale(Globals::screenWidth / designWidth());
        // A banner along the foot of the window, so that a cached list stays readable above it.
        noDataError_->setY(Globals::windowHeight - noDataError_->height());
        noDataError_->setVisible(false);
    }
    listArea_ = std::make_shared<ScrollableArea>();
    listArea_->setWidth(Globals::screenWidth);
    listArea_->setHeight(Globals::windowHeight);
    listArea_->scrollsY = true;
    listArea_->stretchLimit = feed_.stretchLimit;
    // One place above the row holder, so the area lies directly over the rows.
    addChildAt(listArea_, static_cast<std::size_t>(indexOf(itemHolder_)) + 1);
    listArea_->updateSelf();

    populate();
    listArea_->setTarget(partPtr("itemHolder"));

    pressSource_ = feed_.pressesOnStage ? static_cast<platform::Element*>(stage()) : this;
    pressListener_ = pressSource_->on(EventType::Press, [this](Event& e) { pressY_ = e.stagePoint.y; });
}

void FeedScreen::onRemove()
{
    clearItems();
    // The source may be the stage, which outlives this screen; a listener left there would call
    // into a destroyed object.
    if (pressListener_) pressSource_->off(pressListener_);
    pressListener_ = 0;
    DisplayObject::onRemove();
}

void FeedScreen::request(platform::Element& screen, const std::string& path, const char* loadingText,
                         const std::string& cacheEntry, const Globals::Variables& variables,
                         std::function<void(const std::string&)> fresh, std::function<void()> failed)
{
    // A weak reference lets the screen go while the request is under way, without the callbacks
    // keeping it alive.
    std::weak_ptr<platform::Element> self = screen.weak_from_this();
    // The screen, held while its callback runs, or nullptr once it has left the display.
    const auto alive = [self]() -> std::shared_ptr<platform::Element> {
        auto s = self.lock();
        return s && s->onStage() ? s : nullptr;
    };
    Globals::httpGet(
        path,
        [alive, cacheEntry, fresh, failed](const std::string& answer) {
            const bool readableAnswer = readable(AnswerReader(answer));
            // Saved before the screen is checked, so an answer that arrives after the user has
            // left still serves the next visit.
            if (readableAnswer) Globals::saveFile(cacheEntry, answer);
            const auto s = alive();
            if (s && readableAnswer)
                fresh(answer);
            else if (s)
                failed();
        },
        [alive, failed](const std::string&) {
            if (const auto s = alive()) failed();
        },
        loadingText, variables);
}

void FeedScreen::populate()
{
    if (feed_.cacheFirst) showCached();
    Globals::Variables variables;
    if (feed_.pageParameter) variables.emplace_back(ContentApi::Param::page_number, "0");
    request(
        *this, std::string(feed_.path), feed_.loadingText, feed_.cacheEntry, variables,
        [this](const std::string& answer) { answered(answer); }, [this] { failed(); });
}

void FeedScreen::answered(const std::string& answer)
{
    // build() only appends, so cached rows must go first or the list would show twice.
    clearItems();
    build(answer, true);
}

void FeedScreen::failed()
{
    if (feed_.cacheFirst) {
        // Whatever was shown from the cache stays beneath the notice.
        if (noDataError_) noDataError_->setVisible(true);
    } else {
        // No rows have been built yet on this path, so nothing needs clearing.
        showCached();
    }
}

void FeedScreen::showCached()
{
    const std::string cached = Globals::readFile(feed_.cacheEntry);
    if (!cached.empty()) build(cached, false);
}

void FeedScreen::build(const std::string& answer, bool fresh)
{
    itemHolder_->setScale(1);
    const AnswerReader reader(answer);
    for (const AnswerNode& entry : reader.root().child(feed_.listElement).elements()) {
        const std::shared_ptr<DisplayObject> row = makeRow(entry);
        const std::size_t k = items_.size();
        // k was read before this push, so the first row is placed as 0 but named with 1.
        items_.push_back(row);
        row->setName(feed_.rowName + std::to_string(k + 1));
        itemHolder_->addChild(row);
        // The listener holds a plain pointer, as a shared one would make the row own itself and
        // never be freed.
        DisplayObject* raw = row.get();
        releaseListeners_.push_back(row->on(EventType::Release, [this, raw](Event&) { onRowRelease(*raw); }));
        placeRow(*row, k, fresh);
    }
}

void FeedScreen::onRowRelease(DisplayObject& row)
{
    const platform::Stage* st = stage();
    // A press at y 400 released at 449 is a tap; at 450 the distance equals tapPixels and counts
    // as scrolling. Sideways movement is ignored.
    if (st && std::abs(st->pointer().y - pressY_) < tapPixels) onRowTap(row);
}

void FeedScreen::clearItems()
{
    while (!items_.empty()) {
        // The last listener belongs to the last row, so both vectors are popped in step.
        items_.back()->off(releaseListeners_.back());
        itemHolder_->removeChild(items_.back().get());
        items_.pop_back();
        releaseListeners_.pop_back();
    }
}
