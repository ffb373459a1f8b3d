// Fleet messages, the crew's replies and the Velmora Team's messages, checked against what the
// app's messenger operations then answer.
#include "DeskFixture.h"

#include "http/TopicNotifier.h"
#include "services/access/SessionGuard.h"
#include "services/access/Sessions.h"
#include "services/agency/DeskError.h"
#include "services/agency/MessageDesk.h"
#include "services/agency/TeamNote.h"
#include "services/api/MessengerService.h"
#include "support/XmlAnswer.h"

namespace velmora::test {
namespace {

// The desk writes for the staff and the messenger answers as the app would, both over one store,
// so each side's effect is seen through the other.
class MessageDeskTest : public DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        if (IsSkipped()) return;
        // addPerson places crew in FLT1, ONBOARD, so this one joins 10021 there. With the next two
        // that makes three groups: FLT1 ONBOARD with 2, FLT1 VACATION with 1 and FLT2 ONBOARD with
        // 1.
        addPerson("10040", "09170000040", UserType::Crew, "LEO", "TAN", "");
        addCrew("10041", "FLT1", "VACATION");
        addCrew("10042", "FLT2", "ONBOARD");
        desk_ = std::make_unique<MessageDesk>(context());
        sessions_ = std::make_unique<Sessions>(store(), clock_);
        guard_ = std::make_unique<SessionGuard>(store(), *sessions_);
        messenger_ = std::make_unique<MessengerService>(context(), notifier_, *guard_);
    }

    // A crew member without the app.
    void addCrew(const std::string& controlId, const std::string& fleet, const std::string& status)
    {
        // Stored directly, past the accounts service, with no username or SIM number.
        User crew;
        crew.controlId = controlId;
        crew.firstName = "CREW";
        crew.lastName = controlId;
        crew.fleetCode = fleet;
        crew.statusCode = status;
        store().addUser(crew);
    }

    // The bodies of the fleet thread the app pulls for a crew member.
    std::vector<std::string> fleetThread(const std::string& controlId)
    {
        // Fleet and status are sent empty, so the threads of two crew members can differ only
        // through responded_by.
        const XmlAnswer answer(
            messenger_->fleetMessages(request("status_code=&fleet_code=&responded_by=" + controlId + "&count=0")).body);
        std::vector<std::string> bodies;
        for (const auto& item : XmlAnswer::children(answer.root()))
            bodies.push_back(item.child("message").text().as_string());
        return bodies;
    }

    TopicNotifier notifier_;
    std::unique_ptr<MessageDesk> desk_;
    std::unique_ptr<Sessions> sessions_;
    std::unique_ptr<SessionGuard> guard_;
    std::unique_ptr<MessengerService> messenger_;
};

TEST_P(MessageDeskTest, FleetMessagesReachTheirFleetAndStatusAndRepliesComeBackPerFleet)
{
    const auto groups = desk_->fleets();
    // Stops the test here if a group is missing, since the lines below index into the list. The
    // groups are ordered by fleet, then by status.
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[0].fleetCode, "FLT1");
    EXPECT_EQ(groups[0].statusCode, "ONBOARD");
    EXPECT_EQ(groups[0].crew, 2);
    EXPECT_EQ(groups[1].statusCode, "VACATION");
    EXPECT_EQ(groups[2].fleetCode, "FLT2");

    // The blanks around the text are there to be trimmed; the thread below shows it without them.
    const auto onboard = desk_->sendFleetMessage("FLT1", "ONBOARD", " Muster at 0800. ", true);
    EXPECT_EQ(onboard.subject, "fleet FLT1, ONBOARD");
    // An empty status addresses the whole fleet, which is how 10042 gets a message that names no
    // status.
    desk_->sendFleetMessage("FLT2", "", "Whole fleet two", false);
    EXPECT_EQ(fleetThread("10021"), (std::vector<std::string>{"Muster at 0800."}));
    EXPECT_TRUE(fleetThread("10041").empty()) << "another status";
    EXPECT_EQ(fleetThread("10042"), (std::vector<std::string>{"Whole fleet two"}));

    // An unknown fleet, a status no one in the fleet has, a body of blanks and one of 4001
    // characters. The first two carry a valid body, so the refusal has to come from the fleet or
    // status.
    for (const auto& [fleet, status, body] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"FLT9", "", "x"}, {"FLT1", "ASHORE", "x"}, {"FLT1", "", "  "}, {"FLT1", "", std::string(4001, 'x')}})
        EXPECT_THROW(desk_->sendFleetMessage(fleet, status, body, true), DeskError) << fleet << status;

    messenger_->respondToFleet(request("fleet_code=FLT1&status_code=ONBOARD&message=On+my+way&responded_by=10021"));
    // Five seconds apart, so that newest first has a definite meaning for the two replies.
    clock_.advance(5);
    messenger_->respondToFleet(request("fleet_code=FLT1&status_code=ONBOARD&message=Me+too&responded_by=10040"));
    const auto replies = desk_->replies("FLT1");
    ASSERT_EQ(replies.size(), 2U);
    EXPECT_EQ(replies[0].reply.body, "Me too") << "newest first";
    EXPECT_EQ(replies[0].responderName, "LEO TAN");
    // The reply requests carry no message id, just fleet and status; the desk still ties them to
    // the message sent to that group.
    EXPECT_EQ(replies[1].answers.id, onboard.id);
    EXPECT_EQ(replies[1].answers.body, "Muster at 0800.");
    EXPECT_TRUE(desk_->replies("FLT2").empty());
    EXPECT_EQ(desk_->fleetMessages("FLT1").size(), 1U);
}

TEST_P(MessageDeskTest, TheTeamWritesToAPersonAndWaitingMessagesHideWhatFamiliesWrite)
{
    // The team writes before the crew member does, and the waiting list is expected in that order,
    // oldest first.
    const auto team = desk_->writeToPerson("20031", "Your documents are ready.");
    messenger_->push(request("sender_control_id=10021&recipient_control_id=20031&message=Miss+you"));
    EXPECT_THROW(desk_->writeToPerson("99999", "hello"), DeskError);
    EXPECT_THROW(desk_->writeToPerson("20031", ""), DeskError);

    const auto waiting = desk_->waiting();
    ASSERT_EQ(waiting.size(), 2U);
    EXPECT_EQ(waiting[0].id, team.id);
    EXPECT_EQ(waiting[0].senderName, "Velmora Team");
    EXPECT_EQ(waiting[0].recipientName, "MARIA DELA CRUZ");
    EXPECT_EQ(waiting[0].teamText, "Your documents are ready.");
    EXPECT_EQ(waiting[1].senderName, "JUAN DELA CRUZ");
    EXPECT_EQ(waiting[1].teamText, "") << "a family's words are not the staff's to read";
    // The count takes in both messages, including the one whose text is withheld.
    EXPECT_EQ(desk_->counts().messagesWaiting, 2);

    // The app's pull: the third child is the text, the sixth the sender.
    auto pull = request("recipient_control_id=20031");
    // The pull is made as the recipient, with a session token issued for her.
    pull.authorization = "Bearer " + sessions_->issue("20031");
    auto pulled = messenger_->pop(pull);
    const XmlAnswer answer(pulled.body);
    // The first child of the root is one message, and its own children are the fields. Using at()
    // makes a missing field throw instead of reading past the end.
    const auto first = XmlAnswer::children(XmlAnswer::children(answer.root()).at(0));
    EXPECT_EQ(std::string(first.at(2).text().as_string()), "Your documents are ready.");
    EXPECT_EQ(std::string(first.at(5).text().as_string()), TeamNote::kSenderId);
    // The answer carries a callback for the outcome of the send. No connection exists here, so the
    // test calls it with true, and then the message is expected to be gone from the waiting list.
    pulled.onSent(true);
    EXPECT_TRUE(desk_->waiting().empty());
}

TEST_P(MessageDeskTest, TheDashboardCountsWhatWaitsForTheStaff)
{
    store().addSession("phone", "10021", "", clock_.now(), 0);
    // Started one second longer ago than a session lasts, so it is just past its end and must not
    // be counted as live.
    store().addSession("stale", "20031", "", clock_.now() - Sessions::kLifetimeSeconds - 1, 0);
    desk_->writeToPerson("10021", "Hello");
    Subscription s;
    s.controlId = "10021";
    s.status = "PENDING APPROVAL";
    store().addSubscription(s);
    // The same record is reused with a new status and added twice, giving one application and two
    // payments. Two payments alike in all fields must still count as two.
    s.status = "PAYMENT UNDER REVIEW";
    store().addSubscription(s);
    store().addSubscription(s);
    const auto counts = desk_->counts();
    // The fixture's two people plus the three crew added in SetUp.
    EXPECT_EQ(counts.people, 5);
    EXPECT_EQ(counts.liveSessions, 1);
    EXPECT_EQ(counts.messagesWaiting, 1);
    EXPECT_EQ(counts.applicationsWaiting, 1);
    EXPECT_EQ(counts.paymentsWaiting, 2);
}

// Both engines must give the same order and counts, so the whole suite runs on each.
INSTANTIATE_TEST_SUITE_P(Sqlite, MessageDeskTest, ::testing::Values(Engine::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, MessageDeskTest, ::testing::Values(Engine::Postgres));

}  // namespace
}  // namespace velmora::test
