// Reviewing applications and payments, checked against what the app's own subscription
// operations then answer and accept.
#include "DeskFixture.h"

#include "http/HttpError.h"
#include "services/agency/DeskError.h"
#include "services/agency/SubscriptionDesk.h"
#include "services/agency/TeamNote.h"
#include "services/api/SubscriptionService.h"
#include "support/MultipartBody.h"
#include "support/XmlAnswer.h"

#include <atomic>
#include <thread>

namespace velmora::test {
namespace {

// service_ stands for the app and desk_ for the staff, over one context. Tests take turns between
// them: the app applies, uploads and pays, the desk decides, and the app's own list then tells
// which status resulted.
class SubscriptionDeskTest : public DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        if (IsSkipped()) return;
        // The choices that apply() refers to by id: plan 2, lock-in period 2 and handset 3, the
        // latter filed under the contract duration of 6. The desk must turn these ids back into
        // the titles given here.
        store().addEntry("load_plans", "", Entry{"2", Fields{{"id", "2"}, {"load_plan", "P999"}}});
        store().addEntry("lockin_periods", "", Entry{"2", Fields{{"id", "2"}, {"lock_in_period", "12 months"}}});
        store().addEntry("handsets", "6", Entry{"3", Fields{{"id", "3"}, {"title", "Phone X"}}});
        service_ = std::make_unique<SubscriptionService>(context());
        desk_ = std::make_unique<SubscriptionDesk>(context());
    }

    // An application as the app sends it, for the crew member's wife.
    std::int64_t apply()
    {
        // Juan applies, while Maria is both the subscriber and the fund source. The new id is read
        // from the answer; an answer without a number makes stoll throw, so the test stops here
        // and not at some later step.
        const auto answer = service_->subscribe(request(
            "control_id=10021&subscriber_id=20031&sim_number=09181112233&monthly_load_plan_id=2&lock_in_period_id=2"
            "&fund_source_id=20031&for_delivery=false&contact_person=&contact_number=&address_line_1="
            "&address_line_2=&city=&zip_code=&handset_id=3&contract_duration=6"));
        return std::stoll(XmlAnswer(answer.body).text("id"));
    }
    // Builds a form with the application's id first, then the given fields and a JPEG under the
    // name in part. The fields are taken by value because the id is inserted into them.
    Request upload(std::int64_t id, const std::string& part, std::vector<std::pair<std::string, std::string>> fields)
    {
        fields.insert(fields.begin(), {"id", std::to_string(id)});
        Request r;
        r.method = "POST";
        r.contentType = MultipartBody::kContentType;
        r.body = MultipartBody::build(fields, part, MultipartBody::kJpeg);
        return r;
    }
    // Approval needs both documents, so tests that want a decision call this first.
    void sendDocuments(std::int64_t id)
    {
        service_->uploadDocument(UploadFolder::kSalaryCertificate, upload(id, "file", {}));
        service_->uploadDocument(UploadFolder::kLatestContract, upload(id, "file", {}));
    }
    // Turns the outcome into a status code, so that a test can compare an accepted payment (200)
    // and a refused one (409) in the same way. Exceptions other than HttpError pass through and
    // fail the test.
    int payFromTheApp(std::int64_t id)
    {
        try {
            service_->cashOut(upload(id, "bank_deposit", {{"cash_out_payment_method", "false"}, {"or_number", ""}}));
            return 200;
        } catch (const HttpError& error) {
            return error.status();
        }
    }
    // The status the app's subscription list shows for the application.
    std::string statusInTheApp(std::int64_t id)
    {
        const XmlAnswer list(service_->subscriptions(request("control_id=10021")).body);
        for (const auto& item : XmlAnswer::children(list.root())) {
            if (item.child("id").text().as_string() == std::to_string(id))
                return item.child("status").text().as_string();
        }
        // A text that matches no status, so a missing application shows up plainly in the failure
        // message.
        return "(not listed)";
    }
    std::vector<std::string> teamMessages()
    {
        // Collects what waits for Juan, the applicant, and keeps just the notes sent in the team's
        // name. Up to 50 messages are fetched, far more than a test here creates.
        std::vector<std::string> bodies;
        const auto waiting = store().undeliveredMessages("10021", 50).value();
        for (const auto& m : waiting) {
            if (m.senderControlId == TeamNote::kSenderId) bodies.push_back(m.body);
        }
        return bodies;
    }
    static std::vector<std::int64_t> ids(const std::vector<Subscription>& list)
    {
        std::vector<std::int64_t> out;
        for (const auto& s : list) out.push_back(s.id);
        return out;
    }

    std::unique_ptr<SubscriptionService> service_;
    std::unique_ptr<SubscriptionDesk> desk_;
};

TEST_P(SubscriptionDeskTest, AnApplicationGoesFromReviewToPaymentToActiveAsTheAppShowsIt)
{
    const auto id = apply();
    // The second application is left undecided throughout. It shows that the lists put the newest
    // first and that deciding one application leaves the other waiting.
    const auto other = apply();
    EXPECT_EQ(ids(desk_->applications(true)), (std::vector<std::int64_t>{other, id}));
    auto file = desk_->open(id);
    EXPECT_EQ(file.applicantName, "JUAN DELA CRUZ");
    EXPECT_EQ(file.fundSourceName, "MARIA DELA CRUZ");
    EXPECT_EQ(file.loadPlan, "P999");
    EXPECT_EQ(file.lockInPeriod, "12 months");
    EXPECT_EQ(file.handset, "Phone X");
    EXPECT_TRUE(file.salaryCertificate.empty());
    // Tried before the uploads on purpose: the same call succeeds once both documents are there.
    EXPECT_THROW(desk_->approve(id), DeskError) << "the documents have not arrived";

    sendDocuments(id);
    file = desk_->open(id);
    EXPECT_TRUE(std::filesystem::exists(file.salaryCertificate));
    EXPECT_TRUE(std::filesystem::exists(file.latestContract));
    // The app may not pay ahead of the approval. The 409 says that the request is well formed but
    // does not suit the present state.
    EXPECT_EQ(payFromTheApp(id), 409) << "not approved yet";

    const auto approved = desk_->approve(id);
    EXPECT_EQ(approved.subject, "application " + std::to_string(id));
    EXPECT_EQ(statusInTheApp(id), SubscriptionService::kWaitingForPayment);
    // Passing true lists what still waits for a decision, so the approved application drops out.
    EXPECT_EQ(ids(desk_->applications(true)), (std::vector<std::int64_t>{other}));
    EXPECT_THROW(desk_->approve(id), DeskError) << "approved already";
    EXPECT_THROW(desk_->confirmPayment(id), DeskError) << "nothing paid yet";

    ASSERT_EQ(payFromTheApp(id), 200);
    EXPECT_EQ(ids(desk_->payments(true)), (std::vector<std::int64_t>{id}));
    EXPECT_TRUE(std::filesystem::exists(desk_->open(id).depositSlip));
    // The reason is given with blanks around it; the history and the message below must hold it
    // trimmed.
    desk_->rejectPayment(id, "  The slip is unreadable. ");
    EXPECT_EQ(statusInTheApp(id), SubscriptionService::kWaitingForPayment) << "the app offers the payment again";
    // After a rejection the applicant pays again, which puts a new payment before the desk.
    // Without it confirmPayment would have nothing to confirm.
    ASSERT_EQ(payFromTheApp(id), 200);
    desk_->confirmPayment(id);
    EXPECT_EQ(statusInTheApp(id), SubscriptionDesk::kActive);
    EXPECT_TRUE(desk_->payments(true).empty());
    // Passing false also lists payments already decided, so the confirmed one is still found.
    EXPECT_EQ(ids(desk_->payments(false)), (std::vector<std::int64_t>{id}));

    const auto history = desk_->open(id).history;
    // One entry for each decision: approval, rejected payment, confirmed payment. The two payments
    // from the app add none. Entries are oldest first, so index 1 is the rejection, which has the
    // same status as the approval but carries the reason.
    ASSERT_EQ(history.size(), 3U);
    EXPECT_EQ(history[1].status, SubscriptionService::kWaitingForPayment);
    EXPECT_EQ(history[1].note, "The slip is unreadable.");
    EXPECT_EQ(history[2].status, SubscriptionDesk::kActive);
    const auto told = teamMessages();
    ASSERT_EQ(told.size(), 3U) << "the applicant hears of every decision";
    EXPECT_NE(told[1].find("MARIA DELA CRUZ (09181112233) could not be confirmed"), std::string::npos) << told[1];
    EXPECT_NE(told[1].find("Reason: The slip is unreadable."), std::string::npos) << told[1];
}

TEST_P(SubscriptionDeskTest, ADeclineNeedsAReasonAndEndsTheApplication)
{
    const auto id = apply();
    sendDocuments(id);
    // Refused reasons are an empty one, one of blanks and a line break, one with a control
    // character, and one of 501 characters.
    for (const auto& reason : std::vector<std::string>{"", "  \n ", "bad\x01text", std::string(501, 'x')})
        EXPECT_THROW(desk_->decline(id, reason), DeskError);
    // Checked before the valid decline, so that a status or message left behind by a refused
    // attempt would be seen.
    EXPECT_EQ(statusInTheApp(id), SubscriptionService::kPendingApproval);
    EXPECT_TRUE(teamMessages().empty()) << "a refused decline tells nobody anything";

    const auto change = desk_->decline(id, "The contract has ended.");
    EXPECT_NE(change.summary.find("The contract has ended."), std::string::npos);
    EXPECT_EQ(statusInTheApp(id), SubscriptionDesk::kDeclined);
    // A decline is final: neither the desk nor a payment from the app can move the application on,
    // though the full list still shows it.
    EXPECT_THROW(desk_->approve(id), DeskError);
    EXPECT_THROW(desk_->rejectPayment(id, "no"), DeskError);
    EXPECT_EQ(payFromTheApp(id), 409);
    EXPECT_EQ(desk_->applications(false).size(), 1U);
    EXPECT_THROW((void)desk_->open(id + 100), DeskError);
    EXPECT_THROW(desk_->approve(id + 100), DeskError);
}

TEST_P(SubscriptionDeskTest, TwoStaffDecidingAtOnceMakeOneDecision)
{
    const auto id = apply();
    // With the documents present an approval is possible too, so either kind of decision can win
    // the race.
    sendDocuments(id);
    std::atomic<int> done{0};
    std::vector<std::thread> staff;
    // Two threads approve and two decline. A loser must get a DeskError, which is swallowed here;
    // any other exception would leave the thread and end the test program.
    for (int t = 0; t < 4; ++t) {
        staff.emplace_back([&, t] {
            try {
                if (t % 2 == 0)
                    desk_->approve(id);
                else
                    desk_->decline(id, "duplicate");
                ++done;
            } catch (const DeskError&) {
            }
        });
    }
    for (auto& thread : staff) thread.join();
    // Which decision wins is left open. What counts is that the winner alone leaves a history
    // entry and a message, so the applicant never hears two contrary answers.
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(desk_->open(id).history.size(), 1U);
    EXPECT_EQ(teamMessages().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SubscriptionDeskTest, ::testing::Values(Engine::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, SubscriptionDeskTest, ::testing::Values(Engine::Postgres));

}  // namespace
}  // namespace velmora::test
