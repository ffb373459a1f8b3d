/*
 * Fills the wizard's lists and writes the choices straight into the current SubscriptionForm; only
 * the free-handset tick stays here, as the box's look. Being added starts two chained requests,
 * and rows are built and controls armed once both have been read. A tap on a payer, plan or period
 * sets its field at once, while a subscriber counts only after the server's answer. proceed() then
 * tests the subscriber field and picks the next page. Answers come later, so the request callbacks
 * check that the step is still on stage before touching it.
 */
#include "ui/screens/subscriptions/SubscriptionDetailsForm.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/messenger/Contacts.h"
#include "ui/screens/subscriptions/AllotteeListItem.h"
#include "ui/screens/subscriptions/LockinPeriodListItem.h"
#include "ui/screens/subscriptions/MonthlyPlanListItem.h"
#include "ui/screens/subscriptions/QuickTap.h"
#include "ui/screens/subscriptions/SubscriptionForm.h"

using platform::Event;
using platform::EventType;
namespace Param = ContentApi::Param;

namespace {

// fillLists() binds :team, so the team's own entry is offered neither as subscriber nor as payer.
constexpr const char* kSelectAllottees =
    "SELECT control_id, name FROM contact_list WHERE control_id <> :team ORDER BY ID ASC";

// Indexed by List: the order must stay Subscribee, Payer, Plan, Period, or rows would land beneath
// another list's area.
constexpr const char* kAreaNames[] = {"subscribeeListScrollableArea", "alloteeListScrollableArea",
                                      "monthlyLoadScrollableArea", "lockinPeriodScrollableArea"};

void show(const std::string& message)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message);
}

}  // namespace

// Blanking matters because the wizard starts this field at "0", which proceed() would take for a
// checked allottee. The wizard must already be current, since setCurrentField() otherwise drops
// the value.
std::shared_ptr<SubscriptionDetailsForm> SubscriptionDetailsForm::make()
{
    auto step = platform::LayoutLibrary::instance().create<SubscriptionDetailsForm>(layoutName);
    // No allottee counts until its check succeeds.
    SubscriptionForm::setCurrentField(Param::subscriber_id, "");
    return step;
}

bool SubscriptionDetailsForm::freeHandset() const
{
    return chkFreeHandset_->currentLook() == Ticked;
}

void SubscriptionDetailsForm::built()
{
    for (int list = 0; list < ListCount; ++list) lists_[list].area = &part<ScrollableArea>(kAreaNames[list]);
    chkFreeHandset_ = &part<platform::Symbol>("chkFreeHandset");
    chkFreeHandset_->gotoLook(Unticked);
}

// Once the lists are filled: before, there is nothing to choose or proceed with.
void SubscriptionDetailsForm::armControls()
{
    chkFreeHandset_->on(EventType::Release, [this](Event&) { toggleFreeHandset(); });
    part("txtFreeHandset").on(EventType::Release, [this](Event&) { toggleFreeHandset(); });
    part("btnCancel").on(EventType::Press, [](Event&) { SubscriptionForm::confirmCancel(cancelQuestion); });
    part("btnProceed").on(EventType::Press, [this](Event&) { proceed(); });
    QuickTap::arm(part("btnCard"), [] { show(cardUnavailable); });
}

void SubscriptionDetailsForm::onAdded()
{
    // The requests run one after the other, so fillLists() sees both results. If either fails, the
    // next stage is not called and the controls stay unarmed.
    request(ContentApi::GetLockInPeriod, &SubscriptionDetailsForm::lockinPeriods_, "lock_in_period",
            [](SubscriptionDetailsForm& step) {
                step.request(ContentApi::GetLoadPlan, &SubscriptionDetailsForm::loadPlans_, "load_plan",
                             [](SubscriptionDetailsForm& s) {
                                 s.fillLists();
                                 s.armControls();
                             });
            });
}

void SubscriptionDetailsForm::onRemove()
{
    clearLists();
    DisplayObject::onRemove();
}

// Reads (id, text) pairs from each element of the answer's root; a failure, or an answer that
// does not read, closes the wizard.
void SubscriptionDetailsForm::request(std::string_view path, std::vector<Choice> SubscriptionDetailsForm::*list,
                                      const char* textElement, std::function<void(SubscriptionDetailsForm&)> next)
{
    // The answer may come after the wizard has closed. A weak pointer keeps the request from
    // prolonging the step's life, and the onStage() test also turns away a step that is still held
    // somewhere but no longer shown.
    std::weak_ptr<platform::Element> self = weak_from_this();
    const auto alive = [self] {
        auto s = std::static_pointer_cast<SubscriptionDetailsForm>(self.lock());
        return s && s->onStage() ? s : nullptr;
    };
    const auto fail = [alive](const std::string&) {
        if (!alive()) return;
        show(loadFailed);
        SubscriptionForm::cancelCurrent();
    };
    Globals::httpGet(
        std::string(path),
        [alive, fail, list, textElement, next](const std::string& answer) {
            auto step = alive();
            if (!step) return;
            const AnswerReader reader(answer);
            // An unreadable answer takes the same path as a failed request; the text passed on is
            // ignored there.
            if (!reader.ok() || !reader.root().isElement()) return fail(answer);
            std::vector<Choice> read;
            for (const AnswerNode& entry : reader.root().elements())
                read.emplace_back(entry.child("id").text(), entry.child(textElement).text());
            (*step).*list = std::move(read);
            next(*step);
        },
        fail, loadingText);
}

// One row a choice, side by side, the first selected; a tap sets `fieldName`.
template <class Row>
void SubscriptionDetailsForm::addChoices(List list, const std::vector<Choice>& choices, double step,
                                         std::string_view fieldName)
{
    // The position follows the index: with planStep 110 the third plan has i = 2 and sits at x =
    // 220.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto& [id, text] = choices[i];
        addRow(
            list,
            Row::make([fieldName](const std::string& chosen) { SubscriptionForm::setCurrentField(fieldName, chosen); },
                      id, text, i == 0),
            step * static_cast<double>(i), 0);
    }
}

// The defaults are written to the form here because a row set up as selected only gets the look;
// its action runs on a tap. Fields and first rows must therefore agree.
void SubscriptionDetailsForm::fillLists()
{
    clearLists();
    const SqlRows contacts =
        Globals::executeSQL(kSelectAllottees, "", {{":team", std::string(Contacts::velmoraTeamID)}});
    // Without entries the defaults keep their initial values.
    if (!loadPlans_.empty()) SubscriptionForm::setCurrentField(Param::monthly_load_plan_id, loadPlans_.front().first);
    if (!lockinPeriods_.empty())
        SubscriptionForm::setCurrentField(Param::lock_in_period_id, lockinPeriods_.front().first);
    if (!contacts.empty()) SubscriptionForm::setCurrentField(Param::fund_source_id, contacts.front()["control_id"]);

    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const std::string id = contacts[i]["control_id"];
        const std::string name = Globals::firstLetterUpperCase(contacts[i]["name"]);
        // Both allottee lists share this y, so a contact stands at the same height in each: the
        // third one at 60.6.
        const double y = allotteeStep * static_cast<double>(i);
        addRow(Subscribee, AllotteeListItem::make([this](const std::string& k) { checkAllottee(k); }, name, id), 0, y);
        addRow(Payer,
               AllotteeListItem::make(
                   [](const std::string& k) { SubscriptionForm::setCurrentField(Param::fund_source_id, k); }, name, id,
                   i == 0),
               0, y);
    }
    addChoices<LockinPeriodListItem>(Period, lockinPeriods_, periodStep, Param::lock_in_period_id);
    addChoices<MonthlyPlanListItem>(Plan, loadPlans_, planStep, Param::monthly_load_plan_id);
    for (int list = 0; list < ListCount; ++list) {
        // addChoices() lays plans and periods out along x, while allottees run along y, so each
        // area scrolls the way its rows run.
        ScrollableArea& area = *lists_[list].area;
        (list == Plan || list == Period ? area.scrollsX : area.scrollsY) = true;
        area.scale = Globals::scale;
        area.updateSelf();
        area.setTarget(lists_[list].holder);
    }
}

void SubscriptionDetailsForm::addRow(List list, std::shared_ptr<SelectableListItem> row, double x, double y)
{
    ListPart& part = lists_[list];
    // The holder is created with the first row and reused after clearLists(). Taking the area's
    // own index pushes the area up one place, which leaves the rows beneath it.
    if (!part.holder) {
        part.holder = std::make_shared<platform::Container>();
        part.holder->setName(std::string(kAreaNames[list]) + "Holder");
        addChildAt(part.holder, static_cast<std::size_t>(indexOf(part.area)));
    }
    row->setPosition(x, y);
    // Counted before the row is stored, so the names start at "row1".
    row->setName("row" + std::to_string(rows_[list].size() + 1));
    part.holder->addChild(row);
    rows_[list].push_back(std::move(row));
}

void SubscriptionDetailsForm::clearLists()
{
    for (int list = 0; list < ListCount; ++list) {
        // The holder stays in place, emptied, for addRow() to fill again.
        if (lists_[list].holder) lists_[list].holder->removeChildren();
        rows_[list].clear();
    }
}

void SubscriptionDetailsForm::toggleFreeHandset()
{
    chkFreeHandset_->gotoLook(freeHandset() ? Unticked : Ticked);
}

// The form's subscriber does not change on the tap itself, only when the answer arrives, through
// allotteeChecked() or undoAllottee().
void SubscriptionDetailsForm::checkAllottee(const std::string& kinControlID)
{
    std::weak_ptr<platform::Element> self = weak_from_this();
    const auto alive = [self] {
        auto s = std::static_pointer_cast<SubscriptionDetailsForm>(self.lock());
        return s && s->onStage() ? s : nullptr;
    };
    Globals::httpGet(
        Globals::VRDSAPIURL + std::string(CrewRecordsApi::GetAllotteeWithSim),
        [alive, kinControlID](const std::string& answer) {
            if (auto s = alive()) s->allotteeChecked(kinControlID, answer);
        },
        [alive](const std::string&) {
            if (auto s = alive()) s->undoAllottee(checkFailed);
        },
        checkingText, {{std::string(CrewRecordsApi::Param::kin_control_id), kinControlID}}, true);
}

// The answer applies to the allottee whose row started the check.
void SubscriptionDetailsForm::allotteeChecked(const std::string& kinControlID, const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok() || !reader.root().isElement()) return undoAllottee(checkFailed);
    // Eligibility is judged by the number of elements alone: two mean ineligible, three pass.
    if (reader.root().elements().size() < eligibleElements) return undoAllottee(ineligible);
    SubscriptionForm::setCurrentField(Param::subscriber_id, kinControlID);
    SubscriptionForm::setCurrentField(Param::sim_number, reader.root().child("sim_number").text());
}

// Resets the fields and the looks together, so no row appears chosen while proceed() refuses to go
// on. The paying allottee is left as it was.
void SubscriptionDetailsForm::undoAllottee(const char* message)
{
    show(message);
    SubscriptionForm::setCurrentField(Param::subscriber_id, "");
    SubscriptionForm::setCurrentField(Param::sim_number, "");
    for (const auto& row : rows_[Subscribee]) row->gotoLook(QuickTap::Normal);
}

void SubscriptionDetailsForm::proceed()
{
    const auto form = SubscriptionForm::current();
    if (!form) return;
    if (form->field(Param::subscriber_id).empty()) {
        show(noAllottee);
        return;
    }
    // The tick is read before changePage() removes this step; nothing of the step should be used
    // after this call.
    form->changePage(freeHandset() ? SubscriptionForm::Handset : SubscriptionForm::Files);
}
