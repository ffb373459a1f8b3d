// One suite for both stores: the guarded changes that must hold under concurrency, the
// orderings the answers rely on, transactions and reopening.
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace velmora::test {
namespace {

class StoreSuite : public EngineFixture {
protected:
    static User person(const std::string& controlId, const std::string& sim, UserType type = UserType::Crew)
    {
        User user;
        user.controlId = controlId;
        user.username = "user" + controlId;
        user.simNumber = sim;
        user.type = type;
        user.firstName = "ANA";
        user.lastName = "CRUZ";
        user.passwordHash = "hash";
        user.pinHash = "pin";
        return user;
    }
    template <typename Work>
    static void inParallel(int threads, const Work& work)
    {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back([&work, t] { work(t); });
        for (auto& thread : pool) thread.join();
    }
};

TEST_P(StoreSuite, PeopleAreFoundByEachKeyAndKeysStayUnique)
{
    store().addUser(person("10021", "09171234567"));
    User noSignIn = person("20033", "", UserType::Allottee);
    noSignIn.username.clear();
    store().addUser(noSignIn);
    store().addUser([] {
        User u = person("20034", "", UserType::Allottee);
        u.username.clear();
        return u;
    }());
    EXPECT_EQ(store().userBySim("09171234567")->controlId, "10021");
    EXPECT_EQ(store().userByUsername("user10021")->simNumber, "09171234567");
    EXPECT_EQ(store().userByControlId("20033")->type, UserType::Allottee);
    EXPECT_FALSE(store().userBySim(""));
    EXPECT_THROW(store().addUser(person("10099", "09171234567")), StoreError) << "SIM numbers are unique";
    EXPECT_TRUE(store().setPinHash("10021", "new"));
    EXPECT_FALSE(store().setPinHash("nobody", "new"));
    EXPECT_EQ(store().countUsers(), 3);
}

TEST_P(StoreSuite, ParallelGuessesNeverExceedTheLimit)
{
    std::atomic<int> granted = 0;
    inParallel(10, [&](int) {
        for (int i = 0; i < 3; ++i) {
            if (store().claimAttempt("pin", "10021", 1000, 5)) ++granted;
        }
    });
    EXPECT_EQ(granted, 5);
    store().lockOut("pin", "10021", 2000);
    EXPECT_FALSE(store().claimAttempt("pin", "10021", 1999, 5));
    EXPECT_EQ(store().claimAttempt("pin", "10021", 2000, 5), 1) << "a lock that ran out starts afresh";
    store().clearAttempts("pin", "10021");
    EXPECT_EQ(store().claimAttempt("pin", "10021", 2000, 5), 1);
    EXPECT_EQ(store().claimAttempt("password", "10021", 2000, 5), 1) << "kinds are counted apart";
}

// The resend interval only, with room for resends and codes.
SimCodeLimits interval(std::int64_t replaceIssuedBefore)
{
    return {replaceIssuedBefore, 3, 0, 10};
}

TEST_P(StoreSuite, SimCodesKeepTheResendIntervalTriesAndExpiry)
{
    ASSERT_TRUE(store().putSimChallenge({"09171234567", "h1", 1000, 1300, 0, 1000}, interval(1000)));
    EXPECT_FALSE(store().putSimChallenge({"09171234567", "h2", 1030, 1330, 0, 1030}, interval(971)))
        << "within the interval";
    EXPECT_EQ(store().simChallenge("09171234567")->codeHash, "h1");
    std::atomic<int> tries = 0;
    inParallel(8, [&](int) {
        if (store().claimSimAttempt("09171234567", 1100, 5)) ++tries;
    });
    EXPECT_EQ(tries, 5);
    ASSERT_TRUE(store().putSimChallenge({"09171234567", "h3", 1100, 1400, 0, 1100}, interval(1041)));
    EXPECT_EQ(store().claimSimAttempt("09171234567", 1200, 5)->attempts, 1) << "a new sign-in has all its tries";
    EXPECT_FALSE(store().claimSimAttempt("09171234567", 1400, 5)) << "expired";
}

// A resend keeps its sign-in's start and tries and is capped per sign-in; codes are capped per
// SIM and day whatever the sign-in.
TEST_P(StoreSuite, ResendsKeepTheSignInsTriesAndCodesAreCappedPerSignInAndDay)
{
    const SimCodeLimits caps{10000, 2, 0, 4};
    ASSERT_TRUE(store().putSimChallenge({"09171234567", "h1", 1000, 1300, 0, 1000}, caps));
    ASSERT_TRUE(store().claimSimAttempt("09171234567", 1010, 5));
    ASSERT_TRUE(store().putSimChallenge({"09171234567", "h2", 1100, 1400, 0, 1000}, caps));
    const auto resent = store().simChallenge("09171234567");
    EXPECT_EQ(resent->startedAt, 1000);
    EXPECT_EQ(resent->resends, 1);
    EXPECT_EQ(resent->attempts, 1) << "a resend keeps the tries";
    ASSERT_TRUE(store().putSimChallenge({"09171234567", "h3", 1200, 1500, 0, 1000}, caps));
    EXPECT_FALSE(store().putSimChallenge({"09171234567", "h4", 1300, 1600, 0, 1000}, caps)) << "resends used";
    EXPECT_FALSE(store().putSimChallenge({"09171234567", "h4", 1300, 1600, 0, 999}, caps)) << "an older sign-in";
    ASSERT_TRUE(store().putSimChallenge({"09171234567", "h5", 1400, 1700, 0, 1400}, caps)) << "a new sign-in";
    EXPECT_EQ(store().simChallenge("09171234567")->attempts, 0);
    EXPECT_FALSE(store().putSimChallenge({"09171234567", "h6", 1500, 1800, 0, 1500}, caps)) << "four codes today";
    EXPECT_TRUE(store().putSimChallenge({"09171234567", "h6", 1500, 1800, 0, 1500}, {10000, 2, 1000, 4}))
        << "the day that counted them is over";
}

// A confirmed code keeps one live session however often it is confirmed, and gives way to the
// next sign-in's code at once.
TEST_P(StoreSuite, ACodeHoldsOneSessionAndOnceConfirmedGivesWayToANewCode)
{
    store().addUser(person("10021", "09171234567"));
    ASSERT_TRUE(store().putSimChallenge({"09171234567", "h1", 1000, 1300, 0, 1000}, interval(1000)));
    store().addSession("other-phone", "10021", "", 1000, 0);
    store().addSession("first", "10021", "h1", 1000, 0);
    store().addSession("again", "10021", "h1", 1010, 0);
    EXPECT_FALSE(store().session("first", 0)) << "the earlier confirmation's session ended";
    EXPECT_TRUE(store().session("again", 0));
    EXPECT_TRUE(store().session("other-phone", 0));
    store().addSession("yet-another-phone", "10021", "", 1010, 0);
    EXPECT_EQ(store().countSessions(0), 3) << "sessions of no sign-in never collide";
    EXPECT_TRUE(store().putSimChallenge({"09171234567", "h2", 1020, 1320, 0, 1020}, interval(991))) << "h1 signed in";
    EXPECT_EQ(store().simChallenge("09171234567")->codeHash, "h2");
    EXPECT_FALSE(store().putSimChallenge({"09171234567", "h3", 1030, 1330, 0, 1030}, interval(1001)))
        << "h2 is waiting";
}

TEST_P(StoreSuite, SessionsExpireUnusedAreTouchedOnceAnIntervalAndEndPerPerson)
{
    store().addUser(person("10021", "09171234567"));
    store().addUser(person("10022", "09181112233"));
    store().addSession("phone-a", "10021", "", 1000, 0);
    store().addSession("phone-b", "10021", "", 1000, 0);
    store().addSession("other", "10022", "", 1000, 0);
    const auto found = store().session("phone-a", 1000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->controlId, "10021");
    EXPECT_EQ(found->simNumber, "09171234567");
    EXPECT_TRUE(store().session("phone-b", 1000)) << "a second phone keeps the first one's session";
    EXPECT_FALSE(store().session("phone-a", 1001)) << "unused since before the cut-off";
    EXPECT_FALSE(store().session("nobody", 0));

    inParallel(4, [&](int) { store().touchSession("phone-a", 5000, 2000); });
    EXPECT_EQ(store().session("phone-a", 0)->lastUsedAt, 5000);
    store().touchSession("phone-a", 5500, 2500);
    EXPECT_EQ(store().session("phone-a", 0)->lastUsedAt, 5000) << "touched within the interval";

    store().addSession("phone-c", "10021", "", 6000, 4000);
    EXPECT_FALSE(store().session("phone-b", 0)) << "a new session drops the person's long-unused ones";
    EXPECT_TRUE(store().session("phone-a", 0));
    EXPECT_EQ(store().countSessions(0), 3);
    EXPECT_EQ(store().deleteSessionsOf("10021"), 2);
    EXPECT_FALSE(store().session("phone-c", 0));
    EXPECT_TRUE(store().session("other", 0));
}

// The update check reads its session in its own statement: that read must refuse what
// session() refuses and count only for the person it names.
TEST_P(StoreSuite, TheUpdateChecksSessionReadRefusesUnknownAndExpiredTokens)
{
    store().addUser(person("10021", "09171234567"));
    store().addUser(person("20031", "", UserType::Allottee));
    store().addSession("phone-a", "10021", "", 1000, 0);
    store().addMessage(Message{0, "20031", "10021", "hello", 1000});
    store().addEntry("news", "", Entry{"", Fields{{"title", "one"}}});
    store().addEntry("privacy_policy", "", Entry{"", Fields{{"version", "7"}}});

    EXPECT_FALSE(store().sessionAndUpdateCounters("nobody", 0, "10021")) << "unknown token";
    EXPECT_FALSE(store().sessionAndUpdateCounters("phone-a", 1001, "10021")) << "unused since before the cut-off";
    const auto own = store().sessionAndUpdateCounters("phone-a", 1000, "10021");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->session.controlId, "10021");
    EXPECT_EQ(own->session.simNumber, "09171234567");
    ASSERT_TRUE(own->counters);
    EXPECT_EQ(own->counters->waitingMessages, 1);
    EXPECT_EQ(own->counters->news, 1);
    EXPECT_EQ(own->counters->privacyPolicyVersion, "7");
    const auto other = store().sessionAndUpdateCounters("phone-a", 1000, "20031");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->session.controlId, "10021") << "the session's person, not the one named";
    EXPECT_EQ(other->counters->waitingMessages, 0);
    const auto nobody = store().sessionAndUpdateCounters("phone-a", 1000, "99999");
    ASSERT_TRUE(nobody);
    EXPECT_FALSE(nobody->counters);

    // Counters read a moment before must not outlive a write.
    store().addEntry("news", "", Entry{"", Fields{{"title", "two"}}});
    EXPECT_EQ(store().sessionAndUpdateCounters("phone-a", 1000, "10021")->counters->news, 2);
}

TEST_P(StoreSuite, EntriesComeInTheirOrderWithPagesAndKeys)
{
    for (int i = 1; i <= 5; ++i)
        store().addEntry(
            "news", "",
            Entry{"k" + std::to_string(i), Fields{{"title", "t" + std::to_string(i)}, {"body", "a\nb & <c>"}}});
    store().addEntry("news", "other", Entry{"", Fields{{"title", "elsewhere"}}});
    const auto titles = [](const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.fields.get("title"));
        return out;
    };
    EXPECT_EQ(titles(store().entries("news", "", EntryOrder::Newest, 0, 2)), (std::vector<std::string>{"t5", "t4"}));
    EXPECT_EQ(titles(store().entries("news", "", EntryOrder::Oldest, 3, 10)), (std::vector<std::string>{"t4", "t5"}));
    EXPECT_EQ(store().entry("news", "", "k2")->fields.get("body"), "a\nb & <c>");
    EXPECT_EQ(store().countEntries("news", ""), 5);
    EXPECT_EQ(store().countEntries("news", "other"), 1);
}

TEST_P(StoreSuite, ConcurrentLeasesHandEachMessageToOnePullOnly)
{
    constexpr int kMessages = 300;
    for (int i = 0; i < kMessages; ++i) store().addMessage(Message{0, "10021", "20031", "m" + std::to_string(i), 1000});
    std::mutex mutex;
    std::multiset<std::int64_t> taken;
    inParallel(8, [&](int t) {
        for (int round = 0; round < 40; ++round) {
            const std::string token = "lease-" + std::to_string(t) + "-" + std::to_string(round);
            const auto leased = store().leaseMessages("20031", token, 2000, 2030, 7);
            store().settleLease(token, true);
            std::lock_guard lock(mutex);
            for (const auto& message : leased) taken.insert(message.id);
        }
    });
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(kMessages));
    EXPECT_EQ(std::set<std::int64_t>(taken.begin(), taken.end()).size(), taken.size());
    EXPECT_EQ(store().countWaitingMessages("20031"), 0);
}

TEST_P(StoreSuite, ReleasedOrExpiredLeasesAreHandedOutAgainInOrder)
{
    EXPECT_EQ(store().anyLeasable("20031", 1000), std::nullopt) << "no such person";
    store().addUser(person("20031", "", UserType::Allottee));
    EXPECT_EQ(store().anyLeasable("20031", 1000), false);
    for (int i = 0; i < 3; ++i) store().addMessage(Message{0, "10021", "20031", "m" + std::to_string(i), 1000});
    store().addMessage(Message{0, "20031", "10021", "to the crew", 1000});
    EXPECT_EQ(store().countAllWaitingMessages(), 4) << "every recipient's";
    EXPECT_EQ(store().anyLeasable("20031", 1000), true);
    const auto first = store().leaseMessages("20031", "a", 2000, 2030, 10);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_LT(first[0].id, first[1].id);
    EXPECT_EQ(store().anyLeasable("20031", 2010), false) << "still leased";
    EXPECT_EQ(store().anyLeasable("20031", 2030), true) << "lease runs out";
    EXPECT_TRUE(store().leaseMessages("20031", "b", 2010, 2040, 10).empty()) << "still leased";
    store().settleLease("a", false);
    EXPECT_EQ(store().leaseMessages("20031", "c", 2011, 2041, 10).size(), 3u) << "released";
    EXPECT_EQ(store().leaseMessages("20031", "d", 2041, 2071, 10).size(), 3u) << "lease ran out";
    store().settleLease("c", true);
    store().settleLease("d", true);
    EXPECT_EQ(store().countWaitingMessages("20031"), 0);
    EXPECT_EQ(store().countAllWaitingMessages(), 1) << "a delivered message waits no more";
}

TEST_P(StoreSuite, AClientIdIsStoredOncePerSenderEvenWhenRepeatedAtOnce)
{
    const auto fleetMessage = store().addFleetMessage(FleetMessage{0, "F1", "", "to all", true, 100});
    std::mutex mutex;
    std::set<std::int64_t> messageIds, replyIds;
    inParallel(8, [&](int) {
        const auto message = store().addMessage(Message{0, "10021", "20031", "once", 1000, "c1"});
        const auto reply = store().addFleetResponse(FleetResponse{0, fleetMessage, "10021", "once", 1000, "c1"});
        std::lock_guard lock(mutex);
        messageIds.insert(message);
        replyIds.insert(reply);
    });
    EXPECT_EQ(messageIds.size(), 1u);
    EXPECT_EQ(replyIds.size(), 1u);
    EXPECT_EQ(store().countWaitingMessages("20031"), 1);
    EXPECT_EQ(store().fleetResponses("F1", "", "10021").size(), 1u);
    EXPECT_EQ(store().fleetResponseByClientId("10021", "c1"), *replyIds.begin());

    // The key is the sender's own: another sender's, and uploads without one, never collide.
    EXPECT_NE(store().addMessage(Message{0, "10022", "20031", "other sender", 1000, "c1"}), *messageIds.begin());
    store().addMessage(Message{0, "10021", "20031", "no key", 1000, ""});
    store().addMessage(Message{0, "10021", "20031", "no key", 1000, ""});
    EXPECT_EQ(store().countWaitingMessages("20031"), 4);
    EXPECT_NE(store().addFleetResponse(FleetResponse{0, fleetMessage, "10022", "other", 1000, "c1"}),
              *replyIds.begin());
    EXPECT_FALSE(store().fleetResponseByClientId("10021", "c2"));
}

// A pull reads its session with the messages: that read must refuse what session() refuses and
// give what undeliveredMessages() gives, with each sender's name.
TEST_P(StoreSuite, ThePullsSessionReadBringsTheWaitingMessagesAndTheirSendersNames)
{
    User crew = person("10021", "09171234567");
    crew.middleName = "M";
    store().addUser(crew);
    store().addUser(person("20031", "", UserType::Allottee));
    store().addSession("phone-a", "20031", "", 1000, 0);
    EXPECT_FALSE(store().sessionAndUndelivered("nobody", 0, "20031", 50)) << "unknown token";
    EXPECT_FALSE(store().sessionAndUndelivered("phone-a", 1001, "20031", 50)) << "unused since before the cut-off";
    const auto unknown = store().sessionAndUndelivered("phone-a", 1000, "99999", 50);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->session.controlId, "20031");
    EXPECT_FALSE(unknown->messages) << "no one has that id";
    EXPECT_EQ(store().sessionAndUndelivered("phone-a", 1000, "20031", 50)->messages->size(), 0u);

    const auto first = store().addMessage(Message{0, "10021", "20031", "one", 1000});
    const auto second = store().addMessage(Message{0, "55555", "20031", "from no one known", 1001});
    store().addMessage(Message{0, "10021", "20031", "three", 1002});
    store().acknowledgeMessages("20031", {first});
    const auto inbox = store().sessionAndUndelivered("phone-a", 1000, "20031", 2);
    ASSERT_TRUE(inbox && inbox->messages);
    ASSERT_EQ(inbox->messages->size(), 2u) << "undelivered only, up to the limit";
    EXPECT_EQ(inbox->messages->at(0).id, second);
    EXPECT_EQ(inbox->messages->at(0).senderName, "");
    EXPECT_EQ(inbox->messages->at(1).body, "three");
    EXPECT_EQ(inbox->messages->at(1).senderName, "ANA M CRUZ");
}

TEST_P(StoreSuite, CorrespondentsAreKnownAndLinkedEitherWay)
{
    for (const auto* id : {"10021", "10022"}) store().addUser(person(id, ""));
    for (const auto* id : {"20031", "20032"}) store().addUser(person(id, "", UserType::Allottee));
    store().addRelation(Relation{"10021", "20031", "CHILD"});
    store().addRelation(Relation{"10022", "20032", "SPOUSE"});
    struct Case {
        const char* sender;
        const char* recipient;
        bool senderKnown, recipientKnown, linked;
    };
    for (const Case& c : {Case{"10021", "20031", true, true, true}, Case{"20031", "10021", true, true, true},
                          Case{"10021", "20032", true, true, false}, Case{"20031", "20032", true, true, false},
                          Case{"99999", "20031", false, true, false}, Case{"10021", "99999", true, false, false}}) {
        const Correspondents pair = store().correspondents(c.sender, c.recipient);
        EXPECT_EQ(pair.senderKnown, c.senderKnown) << c.sender << " to " << c.recipient;
        EXPECT_EQ(pair.recipientKnown, c.recipientKnown) << c.sender << " to " << c.recipient;
        EXPECT_EQ(pair.linked, c.linked) << c.sender << " to " << c.recipient;
    }
}

TEST_P(StoreSuite, AcknowledgedMessagesAreDeliveredOnlyForTheirRecipient)
{
    store().addUser(person("20031", "", UserType::Allottee));
    EXPECT_EQ(store().undeliveredMessages("nobody", 50), std::nullopt);
    EXPECT_EQ(store().undeliveredMessages("20031", 50)->size(), 0u);
    std::vector<std::int64_t> mine;
    for (int i = 0; i < 3; ++i)
        mine.push_back(store().addMessage(Message{0, "10021", "20031", "m" + std::to_string(i), 1000}));
    const auto theirs = store().addMessage(Message{0, "10021", "20032", "not for 20031", 1000});
    store().leaseMessages("20031", "lease", 1000, 1030, 1);
    const auto ids = [&] {
        std::vector<std::int64_t> out;
        const auto messages = store().undeliveredMessages("20031", 50);
        for (const auto& message : messages.value()) out.push_back(message.id);
        return out;
    };
    EXPECT_EQ(ids(), mine) << "leased or not, in id order";
    EXPECT_EQ(store().undeliveredMessages("20031", 2)->size(), 2u);

    store().acknowledgeMessages("20031", {mine[0], theirs, 999999});
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{mine[1], mine[2]}));
    EXPECT_EQ(store().countWaitingMessages("20032"), 1) << "another person's message is left as it was";
    // More ids than one statement takes: the last one is acknowledged too.
    std::vector<std::int64_t> many(120, 999999);
    many.back() = mine[2];
    store().acknowledgeMessages("20031", many);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{mine[1]}));
    store().settleLease("lease", false);
    EXPECT_EQ(store().countWaitingMessages("20031"), 1) << "a lease settled late changes nothing acknowledged";
}

TEST_P(StoreSuite, FleetThreadsTakeWholeFleetMessagesAndTheirOwnReplies)
{
    const auto all = store().addFleetMessage(FleetMessage{0, "F1", "", "to all", false, 100});
    const auto onboard = store().addFleetMessage(FleetMessage{0, "F1", "ONBOARD", "to onboard", true, 200});
    store().addFleetMessage(FleetMessage{0, "F2", "ONBOARD", "other fleet", true, 300});
    store().addFleetResponse(FleetResponse{0, onboard, "10021", "ready", 250});
    store().addFleetResponse(FleetResponse{0, onboard, "10022", "not me", 260});
    const auto thread = store().fleetMessages("F1", "ONBOARD");
    ASSERT_EQ(thread.size(), 2u);
    EXPECT_EQ(thread[0].id, all);
    EXPECT_FALSE(thread[0].canReply);
    EXPECT_EQ(store().fleetMessages("F1", "VACATION").size(), 1u);
    const auto replies = store().fleetResponses("F1", "ONBOARD", "10021");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].body, "ready");
}

TEST_P(StoreSuite, CashOutMovesOnlyFromTheExpectedStatus)
{
    Subscription s;
    s.controlId = "10021";
    s.subscriberId = "20031";
    s.status = "Waiting For Payment";
    const auto id = store().addSubscription(s);
    EXPECT_TRUE(store().recordCashOut(id, "BANK DEPOSIT", "", "WAITING FOR PAYMENT", "PAYMENT UNDER REVIEW"));
    EXPECT_FALSE(store().recordCashOut(id, "BANK DEPOSIT", "", "WAITING FOR PAYMENT", "PAYMENT UNDER REVIEW"));
    EXPECT_EQ(store().subscription(id)->status, "PAYMENT UNDER REVIEW");
    EXPECT_EQ(store().subscriptionsOf("10021").size(), 1u);
}

TEST_P(StoreSuite, AFailedTransactionLeavesNothingBehind)
{
    EXPECT_THROW(store().inTransaction([&] {
        store().addUser(person("10021", "09171234567"));
        store().addEntry("news", "", Entry{"", Fields{{"title", "half"}}});
        store().addUser(person("10021", "09171234568"));  // duplicate control id
    }),
                 StoreError);
    EXPECT_EQ(store().countUsers(), 0);
    EXPECT_EQ(store().countEntries("news", ""), 0);
}

// Writes arriving together may be committed together: one that fails must fail alone, and
// each that was answered must be stored with its own result.
TEST_P(StoreSuite, WritesAtOnceEachSucceedOrFailOnTheirOwn)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 60;
    std::atomic<int> refused{0};
    std::vector<std::set<std::int64_t>> ids(kThreads);
    inParallel(kThreads, [&](int t) {
        for (int i = 0; i < kEach; ++i) {
            // Every third one repeats a control id another thread also writes: only one of them is stored.
            const std::string controlId =
                i % 3 == 0 ? "dup" + std::to_string(i) : std::to_string(t) + "-" + std::to_string(i);
            try {
                ids[t].insert(store().addUser(person(controlId, "")));
            } catch (const StoreError&) {
                ++refused;
            }
        }
    });
    const int duplicated = (kEach + 2) / 3;
    EXPECT_EQ(refused.load(), duplicated * (kThreads - 1));
    EXPECT_EQ(store().countUsers(), kThreads * kEach - refused.load());
    std::set<std::int64_t> all;
    for (const auto& mine : ids) all.insert(mine.begin(), mine.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(store().countUsers())) << "each write got its own row's id";
    for (int i = 0; i < kEach; i += 3) EXPECT_TRUE(store().userByControlId("dup" + std::to_string(i)));
}

TEST_P(StoreSuite, ASecondServerSeesTheFirstsWritesWithinAMoment)
{
    auto second = open();  // a second server on the same database
    ASSERT_EQ(second->countUsers(), 0);
    store().addUser(person("10021", "09171234567"));
    for (int i = 0; i < 1000 && second->countUsers() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(second->countUsers(), 1);
}

TEST_P(StoreSuite, ReopeningKeepsDataAndSchema)
{
    store().addUser(person("10021", "09171234567"));
    store_ = open();
    EXPECT_EQ(store().userByControlId("10021")->simNumber, "09171234567");
    auto second = open();  // a second server on the same database
    EXPECT_EQ(second->countUsers(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreSuite, ::testing::Values(Engine::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, StoreSuite, ::testing::Values(Engine::Postgres));

}  // namespace
}  // namespace velmora::test
