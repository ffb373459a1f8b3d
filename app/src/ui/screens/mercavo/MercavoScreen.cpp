/*
 * Shows a strip of category tabs over a two-column product grid. onAdded sizes the parts and
 * builds the tabs, and selecting the first category starts the first load; later tab taps go
 * through selectTab too, which empties the grid and requests the category, and buildGrid fills it
 * from the answer. Taps are told from drags by one shared measure: a stage listener records where
 * the finger went down, and the release handlers compare that point with the pointer through
 * pointerMove.
 */
#include "ui/screens/mercavo/MercavoScreen.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/Services.h"
#include "platform/display/Container.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/mercavo/MercavoItem.h"
#include "ui/screens/mercavo/MercavoTabItem.h"

#include <cmath>

using platform::Event;
using platform::EventType;

std::shared_ptr<MercavoScreen> MercavoScreen::make()
{
    return platform::LayoutLibrary::instance().create<MercavoScreen>(layoutName);
}

std::string MercavoScreen::loadingText(const std::string& categoryName)
{
    return "Loading " + Globals::firstLetterUpperCase(categoryName);
}

void MercavoScreen::built()
{
    tabSelector_ = &part<platform::Symbol>("tabSelector");
    hScrollableArea_ = &tabSelector_->part<ScrollableArea>("hScrollableArea");
    mercavoItemContainer_ = &part<platform::Symbol>("mercavoItemContainer");
    dimensions_ = &mercavoItemContainer_->part("dimensions");
    mercavoNoItem_ = &part("mercavoNoItem");
    backdrop_ = &part("backdrop");
    mercavoNoItem_->setVisible(false);
}

void MercavoScreen::onAdded()
{
    const double w = Globals::screenWidth;
    tabSelector_->gotoLook(1);
    tabSelector_->setScale(w / tabSelector_->designWidth());
    mercavoNoItem_->setScale(tabSelector_->scaleX());

    // The holder's extent is its design width: the tiles leave margins inside it.
    mercavoItemContainer_->setScale(w / dimensions_->width());
    // Set before the list area is made, which takes its top and its height from this y.
    mercavoItemContainer_->setY(barHeight * tabSelector_->scaleY());

    listArea_ = std::make_shared<ScrollableArea>();
    listArea_->setWidth(w);
    listArea_->setHeight(Globals::windowHeight - mercavoItemContainer_->y());
    listArea_->setY(mercavoItemContainer_->y());
    listArea_->scrollsY = true;
    listArea_->stretchLimit = stretchLimit;
    // Beneath the tab bar, so the grid scrolls under it.
    addChildAt(listArea_, static_cast<std::size_t>(indexOf(mercavoItemContainer_)) + 1);
    listArea_->updateSelf();

    buildTabs();
    listArea_->setTarget(partPtr("mercavoItemContainer"));

    tabSelector_->addChild(tabHolder_);
    hScrollableArea_->scrollsX = true;
    hScrollableArea_->scale = tabSelector_->scaleX();
    hScrollableArea_->updateSelf();
    hScrollableArea_->setTarget(tabHolder_);

    backdrop_->setPosition(0, 0);
    backdrop_->setWidth(w);
    backdrop_->setHeight(Globals::windowHeight);

    platform::Stage* st = stage();
    // Remembered weakly so that onRemove detaches from this same stage, and skips the step if the
    // stage has gone.
    listenedStage_ = st->weak_from_this();
    pressListener_ = st->on(EventType::Press, [this](Event& e) { pressAt_ = e.stagePoint; });
}

void MercavoScreen::onRemove()
{
    clearTabItems();
    clearItems();
    if (auto st = listenedStage_.lock(); st && pressListener_) st->off(pressListener_);
    pressListener_ = 0;
    DisplayObject::onRemove();
}

// ---------------------------------------------------------------- tabs

void MercavoScreen::buildTabs()
{
    tabHolder_ = std::make_shared<platform::Container>();
    tabHolder_->setName("tabHolder");
    double x = 0;
    for (const char* category : categories) {
        auto tab = MercavoTabItem::make(category);
        tab->setName("tab" + std::to_string(tabs_.size() + 1));
        tab->setX(x);
        x += tab->width();
        tabHolder_->addChild(tab);
        // The handler gets a plain pointer: a shared_ptr to the tab inside the tab's own listener
        // would keep the tab alive until the listener is removed.
        const MercavoTabItem* raw = tab.get();
        tab->on(EventType::Release, [this, raw](Event&) { onTabRelease(*raw); });
        tabs_.push_back(tab);
    }
    selectTab(categories.front());
}

void MercavoScreen::selectTab(const std::string& itemName)
{
    for (const auto& tab : tabs_) tab->setSelected(tab->name() == itemName);
    // Emptied before the request, so the old category's products do not stay on view while the new
    // ones load.
    clearItems();
    loadMercavoDetails(itemName);
}

// Only sideways movement tells a drag of the strip from a tap.
void MercavoScreen::onTabRelease(const MercavoTabItem& tab)
{
    if (std::abs(pointerMove().x) < tapPixels) selectTab(tab.name());
}

void MercavoScreen::clearTabItems()
{
    for (const auto& tab : tabs_) {
        tab->offAll(EventType::Release);
        if (tabHolder_) tabHolder_->removeChild(tab.get());
    }
    tabs_.clear();
}

// ---------------------------------------------------------------- grid

void MercavoScreen::loadMercavoDetails(const std::string& categoryName)
{
    std::weak_ptr<platform::Element> self = weak_from_this();
    Globals::httpGet(
        std::string(ContentApi::GetMercavo),
        [self](const std::string& answer) {
            // A screen that has left the display may still be alive if something else holds it;
            // onStage() turns the answer away then, since onRemove has already emptied the grid.
            auto s = std::static_pointer_cast<MercavoScreen>(self.lock());
            if (s && s->onStage()) s->buildGrid(answer);
        },
        // A failed request leaves the grid empty and says nothing.
        [](const std::string&) {}, loadingText(categoryName),
        {{std::string(ContentApi::Param::category), categoryName}});
}

void MercavoScreen::buildGrid(const std::string& answer)
{
    const AnswerReader reader(answer);
    // The notice goes on first and comes off only when tiles exist, so an unreadable answer and an
    // empty product list end the same way.
    mercavoNoItem_->setVisible(true);
    double runningY = gridTop;
    // An answer that does not read as XML lists no product.
    const bool readable = reader.ok() && reader.root().isElement();
    for (const AnswerNode& product : readable ? reader.root().child("mercavo").elements() : std::vector<AnswerNode>{}) {
        addItem(MercavoItem::make(product.child("description").text(), product.child("price").text(),
                                  product.child("link").text(), product.child("image_url").text()),
                runningY);
    }
    if (!items_.empty()) mercavoNoItem_->setVisible(false);
    dimensions_->setHeight(runningY);
}

// Left column for even positions, right column for odd ones; a line ends after its right tile.
void MercavoScreen::addItem(const std::shared_ptr<MercavoItem>& item, double& runningY)
{
    // Read before push_back, so it is the new tile's own position: the first tile sees size 0 and
    // goes left, the second sees 1 and goes right.
    const bool left = items_.size() % 2 == 0;
    items_.push_back(item);
    item->setName("mercavoItem" + std::to_string(items_.size()));
    mercavoItemContainer_->addChild(item);
    const MercavoItem* raw = item.get();
    item->on(EventType::Release, [this, raw](Event&) { onItemRelease(*raw); });
    item->setY(runningY);
    if (left) {
        item->setX(gridMargin);
    } else {
        // With a holder of 600, a tile of 280 and a margin of 10, x is 600 - 280 - 10 = 310.
        item->setX(dimensions_->width() - item->width() - gridMargin);
        runningY += item->height() + lineGap;
    }
}

void MercavoScreen::onItemRelease(const MercavoItem& item)
{
    const platform::Point moved = pointerMove();
    if (std::abs(moved.x) >= tapPixels || std::abs(moved.y) >= tapPixels) return;
    // The browser takes web addresses only; anything else from the answer is refused there.
    platform::services().browser->open(item.myURL());
}

// Serves both a change of category and the screen's removal. The release handler is detached first
// because it captures this screen, and a tile held elsewhere could still call it.
void MercavoScreen::clearItems()
{
    for (const auto& item : items_) {
        item->offAll(EventType::Release);
        mercavoItemContainer_->removeChild(item.get());
    }
    items_.clear();
}

platform::Point MercavoScreen::pointerMove() const
{
    const platform::Stage* st = stage();
    // Off the stage there is no pointer to measure. Returning the threshold itself fails both tap
    // tests, since they ask for a move of less than tapPixels.
    if (!st) return {tapPixels, tapPixels};
    return {st->pointer().x - pressAt_.x, st->pointer().y - pressAt_.y};
}
