#include "ui/screens/RecordScreen.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/CrewRecordQuery.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"

using platform::TextField;

namespace {

// Only an answer that reads as a record is kept: storing anything else would replace the last
// good copy with one that shows nothing.
bool readable(const AnswerReader& reader)
{
    return reader.ok() && reader.root().isElement();
}

void show(const std::string& message)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message);
}

}  // namespace

RecordScreen::RecordScreen(const Records& records) : records_(records) {}

void RecordScreen::built()
{
    backdrop_ = &part("backdrop");
    panel_ = &part<platform::Symbol>(records_.summaryPanel);
    summaryText_ = &panel_->part<TextField>(records_.summaryText);
    holder_ = &part<TransparentObject>("rowHolder");
}

std::string RecordScreen::summaryLines(const AnswerNode& root, std::size_t count)
{
    const std::vector<AnswerNode> values = root.elements();
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? "\n" : "") + (i < values.size() ? values[i].text() : "");
    return text;
}

void RecordScreen::onAdded()
{
    const double w = Globals::screenWidth;
    backdrop_->setWidth(w);
    backdrop_->setHeight(Globals::windowHeight);
    panel_->gotoLook(Values);
    panel_->setScale(w / panel_->designWidth());
    const double panelHeight = panel_->designHeight() * panel_->scaleY();
    holder_->setY(panelHeight);

    area_ = std::make_shared<ScrollableArea>();
    area_->setWidth(w);
    area_->setHeight(Globals::windowHeight - panelHeight);
    area_->setY(panelHeight);
    area_->scrollsY = true;
    area_->stretchLimit = stretchLimit;
    area_->updateSelf();
    addChildAt(area_, static_cast<std::size_t>(indexOf(holder_)) + 1);

    send(records_.summaryPath, records_.summaryLoading, records_.summaryEntry, &RecordScreen::onSummary,
         &RecordScreen::onSummaryFailed);
    area_->setTarget(partPtr("rowHolder"));
    panel_->gotoLook(Empty);
}

void RecordScreen::onRemove()
{
    clearItems();
    DisplayObject::onRemove();
}

// An answer is stored even when its screen has gone meanwhile, so that the next visit without
// a connection can offer it; only showing it needs the screen.
void RecordScreen::send(std::string_view path, const char* loading, const char* entry, Handler success, Handler failure)
{
    std::weak_ptr<platform::Element> self = weak_from_this();
    const auto deliver = [self](Handler handler) {
        return [self, handler](const std::string& text) {
            auto screen = std::static_pointer_cast<RecordScreen>(self.lock());
            if (screen && screen->onStage()) (screen.get()->*handler)(text);
        };
    };
    const auto show = deliver(success);
    Globals::httpGet(
        Globals::VRDSAPIURL + std::string(path),
        [entry, show](const std::string& text) {
            if (readable(AnswerReader(text))) store(entry, text);
            show(text);
        },
        deliver(failure), loading, {{std::string(CrewRecordsApi::Param::simsource), Globals::smsNumber}}, true);
}

void RecordScreen::store(const char* entry, const std::string& answer)
{
    Globals::saveFile(entry, Globals::allowKRDSCache ? answer : std::string());
}

// ---------------------------------------------------------------- the summary

void RecordScreen::onSummary(const std::string& answer)
{
    panel_->gotoLook(Values);
    if (fillSummary(answer)) loadDetails();
}

// A summary without a first value ends the visit there, without a word. The values are child
// elements: a root that holds only a text ("No record found") has none.
bool RecordScreen::fillSummary(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!readable(reader) || reader.root().elements().empty()) return false;
    summaryText_->setText(summaryLines(reader.root(), records_.summaryValues));
    return true;
}

void RecordScreen::onSummaryFailed(const std::string&)
{
    panel_->gotoLook(Empty);
    if (Globals::readFile(records_.summaryEntry).empty()) {
        show(noConnection);
        return;
    }
    if (!Globals::dialogBox) return;
    std::weak_ptr<platform::Element> self = weak_from_this();
    Globals::dialogBox->yesNo(records_.offer, [self] {
        auto screen = std::static_pointer_cast<RecordScreen>(self.lock());
        if (screen && screen->onStage()) screen->showStoredSummary();
    });
}

void RecordScreen::showStoredSummary()
{
    if (const auto written = Globals::fileDatetime(records_.summaryEntry))
        show(CrewRecordQuery::offlinePrefix + Globals::dateToString(*written) + " " + Globals::dateToHours(*written));
    panel_->gotoLook(Values);
    viewCache_ = true;
    fillSummary(Globals::readFile(records_.summaryEntry));
    // The list is asked for whatever the stored summary held; it has its own stored copy.
    loadDetails();
}

// ---------------------------------------------------------------- the list

void RecordScreen::loadDetails()
{
    send(records_.listPath, records_.listLoading, records_.listEntry, &RecordScreen::onList,
         &RecordScreen::onListFailed);
}

// An answer that does not read is neither kept nor shown, and says nothing.
void RecordScreen::onList(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (readable(reader)) buildRows(reader);
}

// The stored list stands in only once the user has chosen the stored summary.
void RecordScreen::onListFailed(const std::string&)
{
    const std::string stored = Globals::readFile(records_.listEntry);
    if (stored.empty() || !viewCache_) {
        show(records_.listFailure);
        return;
    }
    const AnswerReader reader(stored);
    if (readable(reader)) buildRows(reader);
}

void RecordScreen::buildRows(const AnswerReader& list)
{
    clearItems();
    holder_->setScale(1);
    double y = 0;
    for (const AnswerNode& entry : list.root().elements()) {
        auto row = platform::LayoutLibrary::instance().create(records_.itemLayout);
        row->setScale(Globals::screenWidth / row->designWidth());
        row->part<TextField>("txtInfo").setText(rowText(entry));
        items_.push_back(row);
        const auto n = items_.size();
        // Named by position, so that scripts and tests can find a row.
        row->setName("item" + std::to_string(n));
        holder_->addChild(row);
        row->gotoLook(static_cast<int>(n % 2) + 1);
        row->setY(y);
        y += row->designHeight() * row->scaleY();
        row->setCacheAsBitmap(true);
    }
}

void RecordScreen::clearItems()
{
    while (!items_.empty()) {
        holder_->removeChild(items_.back().get());
        items_.pop_back();
    }
}
