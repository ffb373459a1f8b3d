/*
 * Fetches one list of transactions whenever the screen is added and turns it into rows stacked in
 * a scrolled container. onAdded builds the container and its scroll area, then request starts the
 * call, whose callbacks lead to showList for a readable answer and to offerStoredCopy for an
 * unreadable one or a failure. A stored copy goes through showList as well, with the file's time
 * in place of the current one. The callbacks hold the screen weakly, so an answer may come after
 * it has gone.
 */
#include "ui/screens/monthlyTransactions/MonthlyTransactionsScreen.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "network/AnswerReader.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/monthlyTransactions/MonthlyTransactionItem.h"

namespace {

namespace Api = CrewRecordsApi;

// Only an answer that reads as XML holds a list; keeping anything else would replace the last
// good copy with one that shows nothing.
bool readable(const AnswerReader& reader)
{
    return reader.ok() && reader.root().isElement();
}

void show(const std::string& message)
{
    // Without a dialog box the message is dropped.
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message);
}

}  // namespace

std::shared_ptr<MonthlyTransactionsScreen> MonthlyTransactionsScreen::make()
{
    return platform::LayoutLibrary::instance().create<MonthlyTransactionsScreen>(layoutName);
}

std::string MonthlyTransactionsScreen::stamp(const DateTime& when)
{
    return Globals::dateToString(when) + " " + Globals::dateToHours(when);
}

platform::TextField& MonthlyTransactionsScreen::summaryText() const
{
    return summary_->part<platform::TextField>("txtMonthlyTransactionSummary");
}

void MonthlyTransactionsScreen::built()
{
    summary_ = &part<platform::Symbol>("monthlyTransactionsSummary");
    backdrop_ = &part("backdrop");
}

void MonthlyTransactionsScreen::onAdded()
{
    backdrop_->setWidth(Globals::screenWidth);
    backdrop_->setHeight(Globals::windowHeight);
    summary_->setWidth(Globals::screenWidth);
    // The horizontal scale is copied to the vertical one to keep the header's proportions; the
    // height read next depends on it, and so do the list's offset and viewport.
    summary_->setScaleY(summary_->scaleX());
    const double top = summary_->height();

    itemContainer_ = TransparentObject::make();
    itemContainer_->setName("itemContainer");
    itemContainer_->setY(top);
    addChild(itemContainer_);
    listArea_ = std::make_shared<ScrollableArea>();
    listArea_->setWidth(Globals::screenWidth);
    listArea_->setHeight(Globals::windowHeight - top);
    listArea_->setPosition(itemContainer_->x(), itemContainer_->y());
    listArea_->scrollsY = true;
    listArea_->stretchLimit = stretchLimit;
    addChild(listArea_);
    listArea_->updateSelf();

    // Set before the request, so that it cannot overwrite the look showList chooses for an answer.
    summary_->gotoLook(NoData);
    request();
    listArea_->setTarget(itemContainer_);
}

void MonthlyTransactionsScreen::onRemove()
{
    clearRows();
    DisplayObject::onRemove();
}

void MonthlyTransactionsScreen::request()
{
    std::weak_ptr<platform::Element> self = weak_from_this();
    // Gives the screen only while it exists and is on the stage; otherwise null, and the callbacks
    // leave the display alone.
    const auto alive = [self]() -> std::shared_ptr<MonthlyTransactionsScreen> {
        auto s = std::static_pointer_cast<MonthlyTransactionsScreen>(self.lock());
        return s && s->onStage() ? s : nullptr;
    };
    Globals::httpGet(
        Globals::VRDSAPIURL + std::string(Api::GetMonthlyLoadTrans),
        [alive](const std::string& answer) {
            // With allowKRDSCache off, an empty string is saved in place of the answer, and
            // offerStoredCopy takes an empty entry for no copy.
            const bool fresh = readable(AnswerReader(answer));
            // The answer is kept even when the screen has gone meanwhile.
            if (fresh) Globals::saveFile(cacheEntry, Globals::allowKRDSCache ? answer : std::string());
            auto s = alive();
            if (s && fresh)
                s->showList(answer, DateTime::now());
            else if (s)
                s->offerStoredCopy();
        },
        [alive](const std::string&) {
            if (auto s = alive()) s->offerStoredCopy();
        },
        loadingText, {{std::string(Api::Param::simsource), Globals::smsNumber}}, true);
}

void MonthlyTransactionsScreen::showList(const std::string& answer, const DateTime& when)
{
    summary_->gotoLook(DataTime);
    summaryText().setText(stamp(when));
    buildRows(answer);
}

void MonthlyTransactionsScreen::offerStoredCopy()
{
    summary_->gotoLook(NoData);
    if (Globals::readFile(cacheEntry).empty()) {
        show(noCopy);
        return;
    }
    // The stored copy is shown only on the user's consent, so with no box to ask through the
    // header stays at NoData.
    if (!Globals::dialogBox) return;
    std::weak_ptr<platform::Element> self = weak_from_this();
    // The user may answer after the screen has left the stage, so it is looked up again at that
    // moment.
    Globals::dialogBox->yesNo(offer, [self] {
        auto s = std::static_pointer_cast<MonthlyTransactionsScreen>(self.lock());
        if (s && s->onStage()) s->showStoredCopy();
    });
}

void MonthlyTransactionsScreen::showStoredCopy()
{
    // Read afresh, because the entry may have changed while the question stood open.
    const std::string cached = Globals::readFile(cacheEntry);
    const auto saved = Globals::fileDatetime(cacheEntry);
    // A copy that no longer reads (or went missing) is no copy.
    if (!saved || !readable(AnswerReader(cached))) {
        show(noCopy);
        return;
    }
    show(offlinePrefix + stamp(*saved));
    showList(cached, *saved);
}

void MonthlyTransactionsScreen::buildRows(const std::string& answer)
{
    // Earlier rows go first, so that positions start again at 0 and names at transaction1.
    clearRows();
    const AnswerReader reader(answer);
    for (const AnswerNode& transaction : reader.root().elements()) {
        // A row starts where the one before it ends: after a row at 120 with height 60, the next
        // is at 180. The earlier row is already scaled, so its height is the drawn one.
        const double y = items_.empty() ? 0 : items_.back()->y() + items_.back()->height();
        auto item = MonthlyTransactionItem::make(transaction);
        items_.push_back(item);
        const int n = static_cast<int>(items_.size());
        // Named by position, so that scripts and tests can find a row.
        item->setName("transaction" + std::to_string(n));
        item->setWidth(Globals::screenWidth);
        item->setScaleY(item->scaleX());
        // The two looks alternate: row 1 gets 1 % 2 + 1 = 2, row 2 gets 1, row 3 gets 2 again.
        item->gotoLook(n % 2 + 1);
        item->setY(y);
        item->setCacheAsBitmap(true);
        itemContainer_->addChild(item);
    }
    if (itemContainer_->height() > 0) listArea_->setScrollbar(0, 2, 3 * Globals::scale, 3 * Globals::scale);
}

void MonthlyTransactionsScreen::clearRows()
{
    // Rows sit in both the container and items_, so both are emptied together; the container must
    // still exist here.
    for (const auto& item : items_) itemContainer_->removeChild(item.get());
    items_.clear();
}
