/*
 * Fetches the handsets for a plan and shows them as tiles, filtered by title. loadItems() keeps
 * the server's answer as text, and filter() reads it again and rebuilds the tiles each time, so
 * searching sends no request. place() takes a tile's position from the number already in items_,
 * which therefore has to be emptied together with the holder.
 */
#include "ui/screens/subscriptions/HandsetSelector.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/TextField.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/subscriptions/SubscriptionHandsetItem.h"

#include <algorithm>
#include <cctype>

using platform::Event;
using platform::EventType;

namespace {

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, so bytes go through unsigned
    // char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

void HandsetSelector::built()
{
    txtSearch_ = &part<platform::TextField>("txtSearch");
    noItem_ = &part("handsetItemNoItem");
    area_ = &part<ScrollableArea>("handsetListScrollableArea");
    part("btnSearch");  // the magnifier: no action of its own
    txtSearch_->on(EventType::Press, [this](Event&) {
        if (txtSearch_->text() != searchPlaceholder) return;
        txtSearch_->setText("");
        searchBefore_.clear();
    });
    txtSearch_->on(EventType::TextChange, [this](Event&) { searchEdited(); });
    holder_ = std::make_shared<platform::Container>();
    holder_->setName("handsetHolder");
    addChildAt(holder_, static_cast<std::size_t>(indexOf(area_)));
}

void HandsetSelector::onAdded()
{
    area_->scrollsX = true;
    area_->stretchLimit = stretchLimit;
    area_->scale = Globals::scale;
    area_->updateSelf();
    area_->setTarget(holder_);
}

void HandsetSelector::onRemove()
{
    clearItems();
    DisplayObject::onRemove();
}

void HandsetSelector::searchEdited()
{
    // Typing n, o, k: at "n" the earlier text is empty and nothing is filtered, at "no" the list
    // is filtered by "n", at "nok" by "no". The new text is remembered on every change, deletions
    // included.
    const std::string before = std::exchange(searchBefore_, txtSearch_->text());
    const bool added = txtSearch_->text().size() > before.size();
    if (added && !before.empty()) filter(before);
}

void HandsetSelector::loadItems(const std::string& monthlyLoadID)
{
    clearItems();
    std::weak_ptr<platform::Element> self = weak_from_this();
    Globals::httpGet(
        std::string(ContentApi::GetHandsets),
        [self](const std::string& answer) {
            // The answer may come after the selector was destroyed or left the stage; it is then
            // dropped.
            auto s = std::static_pointer_cast<HandsetSelector>(self.lock());
            const AnswerReader reader(answer);
            // An answer that does not read counts as a failed request.
            if (!s || !s->onStage() || !reader.ok() || !reader.root().isElement()) return;
            s->handsetList_ = answer;
            s->txtSearch_->setText(searchPlaceholder);
            s->searchBefore_ = searchPlaceholder;
            s->filter("");
        },
        // A failure leaves the list empty, silently.
        [](const std::string&) {}, loadingText, {{std::string(ContentApi::Param::load_plan_id), monthlyLoadID}});
}

void HandsetSelector::filter(const std::string& s)
{
    clearItems();
    // The notice stands for every way out that yields no tile: no answer yet, or no match.
    noItem_->setVisible(true);
    if (!handsetList_) return;
    const AnswerReader reader(*handsetList_);
    const std::string wanted = lower(s);
    double columnsWidth = 0;
    for (const AnswerNode& handset : reader.root().elements()) {
        // An empty filter keeps every handset, since an empty text is found in any title.
        if (lower(handset.child("title").text()).find(wanted) == std::string::npos) continue;
        place(SubscriptionHandsetItem::make(handset.child("id").text(), handset.child("title").text(),
                                            handset.child("price").text(), handset.child("link").text(),
                                            handset.child("image_url").text()),
              columnsWidth);
    }
    if (!items_.empty()) noItem_->setVisible(false);
}

// Two to a column: even positions in the lower row, odd ones above them; a column ends after
// its upper tile.
void HandsetSelector::place(const std::shared_ptr<SubscriptionHandsetItem>& item, double& columnsWidth)
{
    const std::size_t i = items_.size();
    item->setName("handset" + std::to_string(i + 1));
    holder_->addChild(item);
    // With an area 200 high, tiles are 100 high: tile 0 goes to (0, 100), tile 1 to (0, 0), and
    // then the width of tile 1 moves tile 2 to the next column. scaleX copies the scaleY that the
    // new height gives, which keeps the tile's proportions.
    item->setHeight(area_->myHeight / 2);
    item->setScaleX(item->scaleY());
    item->setPosition(columnsWidth, i % 2 == 0 ? item->height() : 0);
    if (i % 2 == 1) columnsWidth += item->width();
    items_.push_back(item);
}

std::string HandsetSelector::getHandsetSelected() const
{
    for (const auto& child : holder_->children())
        if (auto* item = dynamic_cast<SubscriptionHandsetItem*>(child.get()); item && item->selected())
            return item->id();
    return "0";
}

void HandsetSelector::clearItems()
{
    holder_->removeChildren();
    items_.clear();
}
