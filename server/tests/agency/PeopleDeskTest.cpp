// Finding people, their sessions, lock-outs and the PIN reset, checked against what the
// app's own sign-in and PIN operations then answer.
#include "DeskFixture.h"

#include "services/access/Sessions.h"
#include "services/agency/DeskError.h"
#include "services/agency/PeopleDesk.h"
#include "services/api/SignInService.h"

#include <functional>

namespace velmora::test {
namespace {

// Staff act through desk_ while the app's side is played by signIn_ and sessions_. The objects
// share one store and one clock, so whatever the desk changes must show in the next app answer
// without anything being passed between them.
class PeopleDeskTest : public DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the lines
        // below would use a store that a skipped PostgreSQL case never opened.
        if (IsSkipped()) return;
        // Rosa has no SIM and no relatives. Her name is what "r_sa" and "ro%a" would match if the
        // search let _ and % act as wildcards.
        addPerson("10050", "", UserType::Crew, "ROSA", "SANTOS", "");
        desk_ = std::make_unique<PeopleDesk>(context());
        sessions_ = std::make_unique<Sessions>(store(), clock_);
        signIn_ = std::make_unique<SignInService>(context(), *sessions_);
    }

    // Keeps the order in which the desk answers, so comparing with a list of ids checks the
    // sorting as well as the matches.
    std::vector<std::string> found(const std::string& text) const
    {
        std::vector<std::string> ids;
        for (const auto& person : desk_->find(text)) ids.push_back(person.controlId);
        return ids;
    }
    std::string pinAnswer(const std::string& pin)
    {
        return signIn_->validatePin(request("simsource=09171234567&pin=" + pin)).body;
    }
    // A login counts as accepted when the answer carries an ID element; a refusal is told by its
    // absence, not by an exception.
    bool signsIn()
    {
        return signIn_->login(request("Username=user10021&Password=secret1")).body.find("<ID>") != std::string::npos;
    }

    std::unique_ptr<PeopleDesk> desk_;
    std::unique_ptr<Sessions> sessions_;
    std::unique_ptr<SignInService> signIn_;
};

constexpr std::string_view kTrue = "<response>true</response>";

TEST_P(PeopleDeskTest, FindsByEveryWordInNameIdSimOrUsernameWithWildcardsTakenLiterally)
{
    // Each word must match the same person, though in any of the fields: "maria cruz" leaves out
    // Juan, and "juan maria" finds nobody even though each word alone has a match. "0918111" is
    // the start of Maria's SIM number 09181112233.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"juan", {"10021"}},
        {"  Dela   CRUZ ", {"10021", "20031"}},  // by last name, then first name
        {"maria cruz", {"20031"}},
        {"0918111", {"20031"}},
        {"10050", {"10050"}},
        {"user10021", {"10021"}},
        {"r_sa", {}},
        {"ro%a", {}},
        {"\\", {}},
        {"juan maria", {}},
    };
    for (const auto& [text, ids] : cases) EXPECT_EQ(found(text), ids) << text;

    // Blank text, five words and 101 characters are refused with an exception. That differs from a
    // valid search without a match, which gives an empty list.
    for (const auto& bad : std::vector<std::string>{"", "   ", "a b c d e", std::string(101, 'a')})
        EXPECT_THROW((void)desk_->find(bad), DeskError) << bad;
}

TEST_P(PeopleDeskTest, OpensAPersonWithRelativesAndLiveSessions)
{
    // The marriage is read from both ends: Maria's file lists Juan, and further down Juan's lists
    // Maria. The two also differ in their PIN, since Juan's is 5678 and Maria still has the
    // default.
    const auto wife = desk_->open("20031");
    EXPECT_EQ(wife.person.fullName, "MARIA DELA CRUZ");
    ASSERT_EQ(wife.relatives.size(), 1U);
    EXPECT_EQ(wife.relatives[0].person.controlId, "10021");
    EXPECT_EQ(wife.relatives[0].relation, "SPOUSE");
    EXPECT_TRUE(wife.pinIsDefault);
    EXPECT_FALSE(desk_->open("10021").pinIsDefault);
    EXPECT_EQ(desk_->open("10021").relatives.at(0).person.controlId, "20031");

    sessions_->issue("10021");
    // Ten seconds past the lifetime ends the first session. The second starts at that moment and
    // the third 60 seconds later, so when the file is opened their last uses lie 60 and 0 seconds
    // back.
    clock_.advance(Sessions::kLifetimeSeconds + 10);
    sessions_->issue("10021");
    clock_.advance(60);
    sessions_->issue("10021");
    const auto sessions = desk_->open("10021").sessions;
    ASSERT_EQ(sessions.size(), 2U) << "the one unused for 30 days has ended";
    EXPECT_EQ(sessions[0].createdAt, clock_.now()) << "most recently used first";
    EXPECT_EQ(sessions[1].lastUsedAt, clock_.now() - 60);

    EXPECT_THROW((void)desk_->open("99999"), DeskError);
}

TEST_P(PeopleDeskTest, EndsOneSessionOrAllOfAPersonsOnly)
{
    const auto first = sessions_->issue("10021");
    const auto second = sessions_->issue("10021");
    const auto wifes = sessions_->issue("20031");
    // Asks for the session by its token as a request would, with the store looking up the digest.
    // An empty result means that the session has ended or never existed.
    const auto live = [&](const std::string& token) {
        return sessions_
            ->resolve(token,
                      [&](const std::string& digest, std::int64_t since) { return store().session(digest, since); })
            .has_value();
    };
    // Issuing returns the token, but ending takes the key from the desk's listing, so the key has
    // to be read from an opened file.
    const auto wifesKey = desk_->open("20031").sessions.at(0).key;
    // A key counts only together with its owner. If the key alone were enough, a slip in the
    // control id would sign out somebody else.
    EXPECT_THROW(desk_->endSession("10021", wifesKey), DeskError) << "a key of another person's session";
    EXPECT_TRUE(live(wifes));

    const auto keys = desk_->open("10021").sessions;
    ASSERT_EQ(keys.size(), 2U);
    const auto change = desk_->endSession("10021", keys[0].key);
    EXPECT_EQ(change.subject, "10021");
    // Both sessions were issued at the same clock time, so the listing does not tell which token
    // keys[0] belongs to. Counting the live ones, 1 + 0 or 0 + 1, works for either order.
    EXPECT_EQ(live(first) + live(second), 1);
    EXPECT_THROW(desk_->endSession("10021", keys[0].key), DeskError) << "ended already";

    // One of Juan's two sessions is already gone, so the summary counts 1. A second call finds
    // none and throws instead of reporting zero.
    EXPECT_EQ(desk_->endAllSessions("10021").summary, "ended all 1 sessions");
    EXPECT_FALSE(live(first) || live(second));
    EXPECT_TRUE(live(wifes));
    EXPECT_THROW(desk_->endAllSessions("10021"), DeskError);
}

TEST_P(PeopleDeskTest, UnlocksPasswordAndPinLockOutsSoTheRightSecretWorksAgain)
{
    // Each round makes one wrong PIN try and one wrong password try, so both limits are reached by
    // the end of the loop.
    for (int i = 0; i < SignInService::kMaxGuesses; ++i) {
        (void)pinAnswer("0000");
        (void)signIn_->login(request("Username=user10021&Password=wrong"));
    }
    // 5678 is the right PIN, so a refusal here can come only from the lock, not from a wrong
    // guess.
    EXPECT_EQ(pinAnswer("5678").find(kTrue), std::string::npos) << "locked out";
    EXPECT_FALSE(signsIn());
    auto file = desk_->open("10021");
    EXPECT_TRUE(file.pin.locked);
    EXPECT_TRUE(file.password.locked);
    EXPECT_GT(file.pin.lockedUntil, clock_.now());

    EXPECT_NE(desk_->unlockPin("10021").summary.find("lifted the PIN lock-out"), std::string::npos);
    // The PIN is unlocked and tried before the password is touched. This order shows that the two
    // locks are kept apart and that lifting one leaves the other in force.
    EXPECT_NE(pinAnswer("5678").find(kTrue), std::string::npos);
    EXPECT_FALSE(signsIn()) << "the password stays locked";
    desk_->unlockPassword("10021");
    EXPECT_TRUE(signsIn());
    EXPECT_THROW(desk_->unlockPassword("10021"), DeskError) << "nothing left to unlock";

    (void)pinAnswer("0000");
    // The count is 1 and not more, so the tries from before the unlock are gone. A single wrong
    // try is no lock-out, yet unlockPin accepts it and reports cleared tries instead of a lifted
    // lock.
    EXPECT_EQ(desk_->open("10021").pin.wrongTries, 1);
    EXPECT_EQ(desk_->unlockPin("10021").summary, "cleared 1 wrong PIN tries");
    EXPECT_EQ(desk_->open("10021").pin.wrongTries, 0);
}

TEST_P(PeopleDeskTest, APinResetToTheDefaultLiftsTheLockAndTheAppThenAsksForANewPin)
{
    // The PIN is locked first, so the reset has two things to do: set the default and lift the
    // lock. Otherwise the default PIN would be refused as well.
    for (int i = 0; i < SignInService::kMaxGuesses; ++i) (void)pinAnswer("0000");
    desk_->resetPin("10021");
    EXPECT_TRUE(desk_->open("10021").pinIsDefault);
    EXPECT_FALSE(desk_->open("10021").pin.locked);
    EXPECT_EQ(pinAnswer("5678").find(kTrue), std::string::npos) << "the old PIN is gone";
    EXPECT_NE(pinAnswer("1234").find(kTrue), std::string::npos) << "the app sees the default and asks for a new PIN";
    // This change is accepted because the default PIN was checked just before; the next test shows
    // the refusal without such a check.
    const auto changed = signIn_->updatePin(request("simsource=09171234567&pincode=4321")).body;
    EXPECT_NE(changed.find(kTrue), std::string::npos) << changed;
    EXPECT_FALSE(desk_->open("10021").pinIsDefault);
}

TEST_P(PeopleDeskTest, APinResetEndsTheOldPinsRecentCheck)
{
    // A right PIN leaves a recent check behind that permits updatePin. The reset must withdraw it,
    // or someone who knew just the old PIN could still set a new one afterwards.
    ASSERT_NE(pinAnswer("5678").find(kTrue), std::string::npos);
    desk_->resetPin("10021");
    const auto answer = signIn_->updatePin(request("simsource=09171234567&pincode=4321")).body;
    EXPECT_EQ(answer.find(kTrue), std::string::npos) << "a change needs a PIN check after the reset";
}

TEST_P(PeopleDeskTest, EveryChangeRefusesAnUnknownPerson)
{
    // Wrapping the calls lets one loop expect the same exception from each. A new operation that
    // changes a person belongs in this list too.
    const std::vector<std::function<void()>> changes = {
        [&] { desk_->endSession("99999", "0123456789abcdef"); },
        [&] { desk_->endAllSessions("99999"); },
        [&] { desk_->unlockPassword("99999"); },
        [&] { desk_->unlockPin("99999"); },
        [&] { desk_->resetPin("99999"); },
    };
    for (const auto& change : changes) EXPECT_THROW(change(), DeskError);
}

// One instantiation per engine puts the engine's name in front of each test name. It also lets the
// PostgreSQL cases be skipped while the SQLite ones run.
INSTANTIATE_TEST_SUITE_P(Sqlite, PeopleDeskTest, ::testing::Values(Engine::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, PeopleDeskTest, ::testing::Values(Engine::Postgres));

}  // namespace
}  // namespace velmora::test
