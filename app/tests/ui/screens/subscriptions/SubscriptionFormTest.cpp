// The sign-up wizard over the subscriptions screen, against a scripted server: step 1's lists
// and defaults, the allottee check, the quick tap that chooses a row, the ways the wizard closes.
#include "ui/screens/subscriptions/AllotteeListItem.h"
#include "ui/screens/subscriptions/QuickTap.h"
#include "ui/screens/subscriptions/SubscriptionFormFixture.h"

namespace testsupport {

namespace {

using Details = SubscriptionDetailsForm;
namespace Param = ContentApi::Param;
using SubscriptionFormTest = SubscriptionFormFixture;

TEST_F(SubscriptionFormTest, OpensWithTheFirstPlanPeriodAndPayerChosenAndNoAllottee)
{
    openWizard();
    EXPECT_EQ(form()->parent(), screen.get());
    EXPECT_EQ(form()->steps().currentLook(), SubscriptionForm::Details);
    const auto sent = server.requests();
    // The check must be fatal: size() is unsigned, so with fewer than two requests sent.size() - 2
    // below would wrap round to a huge index.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], periodsPath) << "periods first, then plans";
    EXPECT_EQ(sent.back(), plansPath);

    const Details& step = details();
    ASSERT_EQ(step.subscribeeRows().size(), 2u) << "the Velmora Team contact is left out";
    ASSERT_EQ(step.payerRows().size(), 2u);
    EXPECT_EQ(step.subscribeeRows()[1]->label().text(), "Pedro Dela Cruz");
    EXPECT_EQ(dynamic_cast<AllotteeListItem&>(*step.payerRows()[1]).id(), "20033");
    // Look 1 is a row not chosen and look 2 a chosen one, so {2, 1, 1} means the first of three.
    // Only the allottee starts without a choice, since choosing one needs the server's check.
    EXPECT_EQ(looks(step.subscribeeRows()), (std::vector<int>{1, 1}));
    EXPECT_EQ(looks(step.payerRows()), (std::vector<int>{2, 1}));
    EXPECT_EQ(looks(step.planRows()), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(looks(step.periodRows()), (std::vector<int>{2, 1}));
    // Payers are stacked downwards, so the second is placed by y; plans and periods run sideways
    // and are placed by x.
    EXPECT_NEAR(step.payerRows()[1]->y(), 30.3, 1e-9);
    EXPECT_NEAR(step.planRows()[2]->x(), 220, 1e-9);
    EXPECT_NEAR(step.periodRows()[1]->x(), 207.5, 1e-9);
    EXPECT_FALSE(step.freeHandset());

    // Fields is an ordered sequence, so the order of the names is compared as well as the values.
    // The ids come from the first row of each list (plan 21, period 11, payer 20031),
    // subscriber_id stays empty until an allottee passes the check, and "0" marks what has not
    // been filled in yet.
    const SubscriptionForm::Fields expected = {
        {"control_id", "10021"},     {"subscriber_id", ""},
        {"sim_number", "0"},         {"monthly_load_plan_id", "21"},
        {"lock_in_period_id", "11"}, {"fund_source_id", "20031"},
        {"for_delivery", "false"},   {"contact_person", "0"},
        {"contact_number", "0"},     {"address_line_1", "0"},
        {"address_line_2", "0"},     {"city", "0"},
        {"zip_code", "0"},           {"handset_id", "0"},
        {"contract_duration", "6"},
    };
    EXPECT_EQ(form()->formDetails(), expected);
    // The page gets what the step header leaves of the window, in design units. A window 1000
    // pixels high at scale 2 gives 500 units, less the header's height.
    EXPECT_NEAR(form()->pageArea()->myHeight, Globals::windowHeight / Globals::scale - form()->steps().designHeight(),
                1e-6);
}

TEST_F(SubscriptionFormTest, EmptyListsLeaveTheInitialValues)
{
    // The answers must be replaced before openWizard(), which asks for periods and plans at once.
    // An empty list is still a successful load, so the wizard stays open and no dialog comes up.
    server.answer(contactsPath, 200, "<People/>");
    server.answer(periodsPath, 200, "<Periods/>");
    server.answer(plansPath, 200, "<Plans/>");
    openWizard();
    EXPECT_TRUE(details().subscribeeRows().empty());
    EXPECT_TRUE(details().planRows().empty());
    // With no first row to choose there is no id to write, so the three fields keep the "0" they
    // start with.
    for (const auto name : {Param::monthly_load_plan_id, Param::lock_in_period_id, Param::fund_source_id})
        EXPECT_EQ(field(name), "0") << name;
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(SubscriptionFormTest, SlidesInFromTheRightFadingIn)
{
    open();
    // openWizard() would already run frames and wait for the lists; here the wizard has to be seen
    // before its first frame, while it still stands a full width to the right.
    screen->subscribe();
    EXPECT_NEAR(form()->x(), SubscriptionForm::designWidth, 1e-9);
    shell->frames(1);
    EXPECT_NEAR(form()->x(), SubscriptionForm::designWidth / 2, 1e-9);
    EXPECT_NEAR(form()->alpha(), 0.5, 1e-9);
    shell->frames(20);
    // Exact comparison is meant here: the slide has to end on 0 and 1 themselves, not merely come
    // close.
    EXPECT_EQ(form()->x(), 0);
    EXPECT_EQ(form()->alpha(), 1);
    screen->subscribe();
    // The wizard is the screen's last child, so its index plus one equals the number of children.
    // Another one stacked above it would make the count larger.
    EXPECT_EQ(screen->numChildren(), screen->indexOf(form()) + 1u) << "one wizard at a time";
    waitForRequests();
}

TEST_F(SubscriptionFormTest, ChoosingRowsSetsTheFormAndOnlyAQuickTapChooses)
{
    openWizard();
    Details& step = details();
    // The first row of each list is already chosen, so each tap has to clear the old row as well
    // as mark the new one: the plans go from {2, 1, 1} to {1, 1, 2} and the field from 21 to 23.
    shell->tap(*step.planRows()[2]);
    shell->tap(*step.periodRows()[1]);
    shell->tap(*step.payerRows()[1]);
    EXPECT_EQ(field(Param::monthly_load_plan_id), "23");
    EXPECT_EQ(field(Param::lock_in_period_id), "12");
    EXPECT_EQ(field(Param::fund_source_id), "20033");
    EXPECT_EQ(looks(step.planRows()), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(looks(step.payerRows()), (std::vector<int>{1, 2}));

    // Held too long, including a hold of a minute and a moment.
    for (const std::int64_t held : {500, 60'200}) {
        SCOPED_TRACE(held);
        const auto at = shell->centreOf(*step.planRows()[0]);
        shell->press(at);
        // Time passes while the pointer is down, which makes the tap a hold. 60'200 ms is 200 ms
        // past a full minute, so a measure that dropped whole minutes would take it for a quick
        // tap. The row held is plan 21, so a hold wrongly accepted would show in the field.
        clock->advance(held);
        shell->release(at);
        shell->frames(1);
        EXPECT_EQ(field(Param::monthly_load_plan_id), "23");
        EXPECT_EQ(looks(step.planRows()), (std::vector<int>{1, 1, 2}));
    }
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(SubscriptionFormTest, AllotteeCheckKeepsOnlyAnEligibleAllottee)
{
    struct Case {
        const char* name;
        int status;
        std::string answer;
        std::string subscriber, sim, message;
    };
    // The eligible answer names 20031, but the row tapped is 20033, and that is what the form must
    // hold: the id comes from the row and only the SIM number from the answer. A readable answer
    // without a SIM means ineligible; an error status or broken XML means the check itself failed.
    const Case cases[] = {
        {"three elements", 200, eligible, "20033", "09281234567", ""},
        {"two elements", 200, noSim, "", "", Details::ineligible},
        {"server error", 500, "down", "", "", Details::checkFailed},
        {"not XML", 200, "<AllotteeWithSim><sim", "", "", Details::checkFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWizard();
        // The check is asked only when a row is tapped, so its answer can be set after the wizard
        // has opened.
        server.answer(checkPath, c.status, c.answer);
        const auto& rows = details().subscribeeRows();
        tapAndSettle(*rows[1]);
        EXPECT_EQ(server.requests().back(), checkPath + "?kin_control_id=20033");
        EXPECT_EQ(field(Param::subscriber_id), c.subscriber);
        // sim_number starts as "0", so the empty string expected after a refusal shows that a
        // failed check clears the field instead of leaving it alone.
        EXPECT_EQ(field(Param::sim_number), c.sim);
        EXPECT_EQ(dialogMessage(), c.message);
        // A refused row must fall back to look 1, or the page would show an allottee the form does
        // not hold.
        EXPECT_EQ(looks(rows), (std::vector<int>{1, c.subscriber.empty() ? 1 : 2}));
        okDialog();
        shell->frames(30);
    }
}

TEST_F(SubscriptionFormTest, ProceedNeedsAnEligibleAllotteeAndGoesToTheHandsetOnlyWhenOneIsWanted)
{
    struct Case {
        const char* name;
        bool checked, freeHandset;
        std::string message;
        int page;
    };
    // The first case ticks the handset box too, so it shows that the missing allottee stops the
    // wizard before the choice between handset and files is made.
    const Case cases[] = {
        {"no allottee checked", false, true, Details::noAllottee, SubscriptionForm::Details},
        {"a free handset", true, true, "", SubscriptionForm::Handset},
        {"no handset", true, false, "", SubscriptionForm::Files},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWizard();
        // Waiting for the check matters: subscriber_id is set only once the answer is in, and
        // proceeding needs it.
        if (c.checked) tapAndSettle(*details().subscribeeRows()[0]);
        if (c.freeHandset) shell->tap(details().part("chkFreeHandset"));
        press(details().part("btnProceed"));
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(form()->steps().currentLook(), c.page);
        // The header's look and the page's name carry the same number, so both are held against
        // c.page to catch one moving without the other.
        EXPECT_EQ(form()->page()->name(), "step" + std::to_string(c.page));
        okDialog();
        shell->frames(30);
    }
}

TEST_F(SubscriptionFormTest, CardPaymentIsNotAvailableAndTheHandsetBoxToggles)
{
    openWizard();
    Details& step = details();
    // The label works the same box as the square beside it, so one tap on each ends where it
    // began, unticked.
    shell->tap(step.part("txtFreeHandset"));
    EXPECT_TRUE(step.freeHandset());
    shell->tap(step.part("chkFreeHandset"));
    EXPECT_FALSE(step.freeHandset());
    quickTap(step.part("btnCard"));
    EXPECT_EQ(dialogMessage(), Details::cardUnavailable);
}

TEST_F(SubscriptionFormTest, ClosesOnAFailedLoadAndOnACancelAnsweredYes)
{
    struct Case {
        const char* name;
        int periodsStatus, plansStatus;
    };
    // The case with failing periods comes first because count() adds up requests as they come: a
    // plans request made by the other case could otherwise be counted against it.
    for (const Case& c : {Case{"periods fail", 500, 200}, Case{"plans fail", 200, 503}}) {
        SCOPED_TRACE(c.name);
        server.answer(periodsPath, c.periodsStatus, periods);
        server.answer(plansPath, c.plansStatus, plans);
        // openWizard() cannot be used here, since it insists on a wizard that is still there after
        // loading.
        open();
        screen->subscribe();
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
        EXPECT_EQ(dialogMessage(), Details::loadFailed);
        EXPECT_EQ(form(), nullptr);
        EXPECT_EQ(server.count(plansPath) > 0, c.periodsStatus == 200) << "plans only after periods";
        okDialog();
        shell->frames(30);
    }
    server.answer(periodsPath, 200, periods);
    server.answer(plansPath, 200, plans);
    openWizard();
    press(details().part("btnCancel"));
    EXPECT_EQ(dialogMessage(), Details::cancelQuestion);
    answerYes();
    EXPECT_EQ(form(), nullptr);
    // The static pointer has to be cleared as well, or it would go on pointing at a wizard that
    // has closed.
    EXPECT_EQ(SubscriptionForm::current(), nullptr);
}

}  // namespace

}  // namespace testsupport
