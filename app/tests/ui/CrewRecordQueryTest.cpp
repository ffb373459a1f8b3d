// The six crew-record queries against a scripted crew-records server on loopback: the
// request and its loading message, the summary of an answer, answers without data, failures
// with and without a stored copy (the server's port closed), the dated stored copy, caching
// switched off, and the PIN in front of payslip and allotment.
#include "Globals.h"
#include "network/AnswerReader.h"
#include "platform/display/TextField.h"
#include "ui/CrewRecordQuery.h"
#include "ui/DialogBox.h"
#include "ui/LoadingMessage.h"
#include "ui/PinValidator.h"
#include "ui/sidebar/ShellFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

using Kind = CrewRecordQuery::Kind;

// A record's path is appended to this and the query string follows, so PDOS asks for base +
// "GetPDOS?simsource=09171234567".
const std::string base = "/QuorlinVRDSWebAPI/API/MobileApp/";
// SetUp puts this in Globals::smsNumber, and the queries send it as their simsource.
const std::string sim = "09171234567";

// A loopback address where nothing listens: bound once for a free port, then closed.
std::string closedRoot()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the port. Binding to port 0 makes the system pick a free one, which
    // getsockname then writes back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Address and port are held in network byte order, hence htonl here and ntohs where the port
    // becomes text.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the size of the buffer and overwrites it with the size it filled,
    // so it has to start at the full size.
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    // The socket never listened, so a connection to this port is refused at once instead of
    // waiting for a timeout. The port had to be read before the close, since a closed descriptor
    // has no address to report.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

class CrewRecordQueryTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below use the shell that this class inherits.
        ShellFixture::SetUp();
        Globals::smsNumber = sim;
        // Creating the overlay also registers it as Globals::loadingMessage, so the tests never
        // hand it to a query.
        overlay = testsupport::ToolkitStage::create<LoadingMessage>("LoadingMessage");
        shell->addScaledToWidth(overlay);
    }

    // Sends without asking for a PIN and returns once the answer was handled. The ASSERT leaves
    // only this helper: a test that calls it goes on after a failed wait, with the failure
    // recorded.
    void fetch(Kind kind)
    {
        CrewRecordQuery::fetch(kind);
        ASSERT_TRUE(waitForRequests());
    }
    // Points the app at a dead port instead of stopping the scripted server, so requests fail to
    // connect while the server object keeps its answers and its log.
    void serverGoesDown() { Globals::setServerRoot(closedRoot()); }
    // Presses a button of the showing dialog once it is up, and lets a frame pass.
    void press(const char* button)
    {
        shell->frames(1);
        shell->press(dialog->part(button));
        // Lets a dialog that the press closed turn invisible, so the next one starts its fade from
        // 0.
        shell->frames(1);
    }
    // The fallback "none" tells a missing entry from one that holds the empty text, which is what
    // a query stores while caching is off.
    std::string stored(Kind kind) const
    {
        return Globals::readFile(CrewRecordQuery::definition(kind).cacheEntry, true, "none");
    }

    std::shared_ptr<LoadingMessage> overlay;
};

// One query, the answer its server gives and the texts expected from it. The parameterized tests
// run once for each record, and the PIN test loops over them all.
struct Record {
    Kind kind;
    // Also the name of the parameterized test, so it must be unique among the records and hold
    // only letters, digits and underscores.
    const char* path;
    const char* loading;
    const char* answer;  // as the demo back-end sends it
    const char* title;
    const char* message;
    const char* cachedMessage;  // the stored copy's message without its date
};

// The order counts: the busy-dialog test takes records[2] for its PDOS answer. The PDOS row also
// covers two reading rules: its time is sent as " 8:00 AM " and shown without the outer spaces,
// and its default namespace must not hide the elements.
const Record records[] = {
    {Kind::Payslip, "GetPayrollInfo", "Getting payroll info...",
     "<PayrollInfo><PayrollDate>May 2025</PayrollDate><GrossAmount>2,850.00</GrossAmount>"
     "<DeductionAmount>312.50</DeductionAmount><NetAmount>2,537.50</NetAmount><ForexRate>56.12</ForexRate></"
     "PayrollInfo>",
     "Payslip for May 2025", "Gross amount: $2,850.00\nDeduction: $312.50\nNet amount: $2,537.50\n\nForex rate: 56.12",
     "Gross amount: $2,850.00\nDeduction: $312.50\nNet amount: $2,537.50\n\nForex rate: 56.12"},
    {Kind::Allotment, "GetAllotmentInfo", "Getting payroll info...",
     "<AllotmentInfo><AllotmentPeriod>May 2025</AllotmentPeriod><AllotteeName>MARIA REYES DELA CRUZ</AllotteeName>"
     "<Amount>1,500.00</Amount><DepositedDate>2025-06-05</DepositedDate></AllotmentInfo>",
     "Allotment details for May 2025",
     "Allottee name: MARIA REYES DELA CRUZ\nAmount: $1,500.00\nDeposited date: 2025-06-05",
     "Allottee name: MARIA REYES DELA CRUZ\nAmount: $1,500.00\nDeposited date: 2025-06-05"},
    {Kind::PDOS, "GetPDOS", "Getting PDOS data...",
     "<PDOSInfo xmlns=\"http://example.org/records\"><SeminarDate>2025-06-20</SeminarDate>"
     "<SeminarTime> 8:00 AM </SeminarTime><Venue>Velmora Training Centre, Manila</Venue></PDOSInfo>",
     "PDOS Details", "When: 2025-06-20, 8:00 AM\n\nWhere: Velmora Training Centre, Manila",
     "When: 2025-06-20, 8:00 AM\n\nWhere: Velmora Training Centre, Manila"},
    // The stored copy reads its first child, so a message that is not first shows another text.
    {Kind::PEME, "GetPEME", "Getting PEME data...",
     "<PEMEInfo><Clinic>Harbour Medical Clinic</Clinic><PEMEMESSAGE>Fit to work.</PEMEMESSAGE></PEMEInfo>",
     "PEME Status", "Fit to work.", "Harbour Medical Clinic"},
    {Kind::FinalBriefing, "GetFinalBriefInfo", "Getting briefing info...",
     "<FinalBriefing><Schedule>2025-06-24 2:00 PM, Briefing Room 2</Schedule><CrewName>JUAN SANTOS DELA CRUZ</CrewName>"
     "</FinalBriefing>",
     "Final briefing", "Schedule: 2025-06-24 2:00 PM, Briefing Room 2\n\nCrew name: JUAN SANTOS DELA CRUZ",
     "Schedule: 2025-06-24 2:00 PM, Briefing Room 2\n\nCrew name: JUAN SANTOS DELA CRUZ"},
    // A JSON answer reads by position in the order the server sent its members.
    {Kind::JoiningInfo, "GetJoinInfo", "Getting joining info...",
     "{\"JoinDate\":\"2025-06-27\",\"Port\":\"Singapore\",\"Vessel\":\"MV Northern Bright\"}", "Joining info",
     "Join date: 2025-06-27\n\nPort: Singapore\n\nVessel: MV Northern Bright",
     "Join date: 2025-06-27\n\nPort: Singapore\n\nVessel: MV Northern Bright"},
};

// Takes the parameter through WithParamInterface because the fixture already brings in
// ::testing::Test, and TestWithParam would add it a second time.
class CrewRecordQueries : public CrewRecordQueryTest, public ::testing::WithParamInterface<Record> {
protected:
    // The texts for missing data, failures and offers come from the app's own definition, so the
    // tests using them check which text shows, not how it is worded. The wording of a summary is
    // spelled out in the records.
    const CrewRecordQuery::Definition& query() const { return CrewRecordQuery::definition(GetParam().kind); }
    std::string path() const { return base + GetParam().path; }
};

TEST_P(CrewRecordQueries, AnswerShowsItsSummaryAndIsStored)
{
    const Record& r = GetParam();
    server.answer(path(), 200, r.answer);
    // Called directly and not through the helper, because the overlay has to be looked at after
    // sending and before the answer is handled.
    CrewRecordQuery::fetch(r.kind);
    EXPECT_TRUE(overlay->visible());
    EXPECT_EQ(overlay->label().text(), r.loading);
    ASSERT_TRUE(waitForRequests());
    EXPECT_FALSE(overlay->visible());
    // Comparing the whole list also proves that one fetch sends exactly one request.
    EXPECT_EQ(server.requests(), std::vector<std::string>{path() + "?simsource=" + sim});

    ASSERT_TRUE(dialog->isActive());
    EXPECT_EQ(dialog->currentLook(), DialogBox::Notice);
    EXPECT_EQ(dialog->shownTitle(), r.title);
    EXPECT_EQ(dialog->shownMessage(), r.message);
    // What the stored copy shows is the offer's test; here: the answer was kept, readable.
    const AnswerReader copy(stored(r.kind));
    EXPECT_TRUE(copy.ok() && copy.root().hasChildren()) << stored(r.kind);
}

TEST_P(CrewRecordQueries, AnswerWithoutDataSaysSoAndKeepsTheLastCopy)
{
    // Empty roots, unreadable XML, an empty body, and broken JSON (kept as a plain text).
    for (const char* answer : {"<Record/>", "<Record>  </Record>", "<Record><unclosed></Record>", "", "{\"a\":[1,2]"}) {
        SCOPED_TRACE(answer);
        // Saved again in each round, so a round that damaged the copy cannot affect the next one.
        Globals::saveFile(query().cacheEntry, GetParam().answer);
        server.answer(path(), 200, answer);
        fetch(GetParam().kind);
        ASSERT_TRUE(dialog->isActive());
        EXPECT_EQ(dialog->currentLook(), DialogBox::Message);
        EXPECT_EQ(dialog->shownMessage(), query().noData);
        EXPECT_EQ(dialog->shownTitle(), query().name);
        EXPECT_EQ(stored(GetParam().kind), GetParam().answer);
        // An open dialog drops the next message, so without this the next round would read the
        // text of this one.
        press("btnOk");
    }
}

TEST_P(CrewRecordQueries, FailureWithoutACopySaysSo)
{
    // An error status from a running server and a server that is not there at all.
    fetch(GetParam().kind);
    // Nothing was scripted for this path, so the running server replied with an error status.
    EXPECT_EQ(dialog->shownMessage(), query().noCopy);
    EXPECT_EQ(dialog->shownTitle(), query().name);
    // Without closing it here, the second failure's message would be dropped and the checks below
    // would pass on the first one's text.
    press("btnOk");
    serverGoesDown();
    fetch(GetParam().kind);
    EXPECT_EQ(dialog->currentLook(), DialogBox::Message);
    EXPECT_EQ(dialog->shownMessage(), query().noCopy);
    EXPECT_FALSE(overlay->visible());
}

TEST_P(CrewRecordQueries, FailureOffersTheStoredCopyAndYesShowsItWithItsDate)
{
    const Record& r = GetParam();
    server.answer(path(), 200, r.answer);
    fetch(r.kind);
    press("btnOk");
    // Gives the copy a known age. The stored time counts as UTC, so 08:07 plus the clock's offset
    // of 8 hours is 16:07, shown as "Jun 5 4:07 PM".
    Globals::executeSQL("UPDATE cache SET timestamp = '2025-06-05 08:07:00' WHERE name = :name", "0",
                        {{":name", std::string(query().cacheEntry)}});
    clock->setUtcOffset(8 * 3600);

    serverGoesDown();
    fetch(r.kind);
    ASSERT_TRUE(dialog->isActive());
    EXPECT_EQ(dialog->currentLook(), DialogBox::Question);
    EXPECT_EQ(dialog->shownMessage(), query().offer);
    EXPECT_EQ(dialog->shownTitle(), "");
    press("btnOption1");
    // Yes closed the question and its callback opened the notice, so the same dialog is active
    // again in another look.
    ASSERT_TRUE(dialog->isActive());
    EXPECT_EQ(dialog->currentLook(), DialogBox::Notice);
    EXPECT_EQ(dialog->shownTitle(), r.title);
    EXPECT_EQ(dialog->shownMessage(), std::string(r.cachedMessage) + "\n\nShowing data as of Jun 5 4:07 PM");
    press("btnOk");

    // The server is still down, so the question comes up a second time and is now answered with
    // no.
    fetch(r.kind);
    press("btnOption2");
    EXPECT_FALSE(dialog->isActive()) << "no closes the question and shows nothing";
}

TEST_P(CrewRecordQueries, WithoutCachingTheEmptyTextIsStoredAndNoCopyIsOffered)
{
    Globals::saveFile(query().cacheEntry, GetParam().answer);  // an older copy
    Globals::allowKRDSCache = false;
    server.answer(path(), 200, GetParam().answer);
    fetch(GetParam().kind);
    EXPECT_EQ(dialog->shownMessage(), GetParam().message);
    press("btnOk");
    // The older copy is overwritten, not deleted: a deleted entry would read "none" here.
    EXPECT_EQ(stored(GetParam().kind), "");
    serverGoesDown();
    fetch(GetParam().kind);
    // An entry holding the empty text counts as no copy, so the failure is reported without a
    // question.
    EXPECT_EQ(dialog->shownMessage(), query().noCopy);
}

// Names each run after its path, so a failure reads like
// Queries/CrewRecordQueries.FailureWithoutACopySaysSo/GetPDOS.
INSTANTIATE_TEST_SUITE_P(Queries, CrewRecordQueries, ::testing::ValuesIn(records),
                         [](const ::testing::TestParamInfo<Record>& p) { return std::string(p.param.path); });

// The allotment is read by position: P and N are not its usual element names, yet child 1 fills
// the title and child 2 the allottee. Children 3 and 4 are absent and read empty, which leaves "$"
// and the bare label.
TEST_F(CrewRecordQueryTest, AbsentElementsAndPositionsReadEmpty)
{
    server.answer(base + "GetAllotmentInfo", 200, "<AllotmentInfo><P>May 2025</P><N>ANA</N></AllotmentInfo>");
    fetch(Kind::Allotment);
    EXPECT_EQ(dialog->shownTitle(), "Allotment details for May 2025");
    EXPECT_EQ(dialog->shownMessage(), "Allottee name: ANA\nAmount: $\nDeposited date: ");
    press("btnOk");

    // PEME without its message: an empty notice, still stored; its stored copy reads child 1.
    server.answer(base + "GetPEME", 200, "<PEMEInfo><Clinic>Harbour</Clinic></PEMEInfo>");
    fetch(Kind::PEME);
    EXPECT_EQ(dialog->currentLook(), DialogBox::Notice);
    EXPECT_EQ(dialog->shownTitle(), "PEME Status");
    EXPECT_EQ(dialog->shownMessage(), "");
    press("btnOk");
    serverGoesDown();
    fetch(Kind::PEME);
    press("btnOption1");
    // Only the start is compared, because this test does not set the time at which the copy was
    // stored.
    EXPECT_TRUE(dialog->shownMessage().starts_with("Harbour\n\nShowing data as of ")) << dialog->shownMessage();
}

TEST_F(CrewRecordQueryTest, BusyDialogDropsTheSummaryButTheCopyIsStored)
{
    server.answer(base + "GetPDOS", 200, records[2].answer);
    // Occupies the dialog before the answer arrives, so the summary is dropped. Storing must not
    // depend on whether it could be shown.
    dialog->displayMessage("Something else", "Other");
    fetch(Kind::PDOS);
    EXPECT_EQ(dialog->shownMessage(), "Something else");
    EXPECT_FALSE(stored(Kind::PDOS).empty());
    // Both checks are needed: the empty text is what caching switched off would leave, and "none"
    // means no entry at all.
    EXPECT_NE(stored(Kind::PDOS), "none");
}

TEST_F(CrewRecordQueryTest, StoredCopyThatNoLongerReadsIsNoCopy)
{
    // Cut-off XML, but not empty, unlike the entry left with caching off. The name has to match
    // the definition's cacheEntry. Yes then tries to read it, and the failed read ends in the
    // no-copy text.
    Globals::saveFile("cache/JoiningInfo", "<JoinInfo><JoinDate>");
    serverGoesDown();
    fetch(Kind::JoiningInfo);
    press("btnOption1");
    EXPECT_EQ(dialog->currentLook(), DialogBox::Message);
    EXPECT_EQ(dialog->shownMessage(), CrewRecordQuery::definition(Kind::JoiningInfo).noCopy);
}

// Payslip and allotment ask for the PIN first and send only once the server accepts it; the
// other four go out at once.
TEST_F(CrewRecordQueryTest, PinGuardsPayslipAndAllotmentOnly)
{
    auto prompt = testsupport::ToolkitStage::create<PinValidator>("PinValidator");
    shell->stage().addChildAt(prompt, 0);
    server.answer(base + "GetValidatePIN", 200, "<PinValidation><response>true</response></PinValidation>");
    for (const Record& r : records) {
        SCOPED_TRACE(r.path);
        server.answer(base + r.path, 200, r.answer);
        // Null marks a query that goes out without a PIN.
        const char* pinText = CrewRecordQuery::definition(r.kind).pinText;
        CrewRecordQuery::start(r.kind);
        EXPECT_EQ(prompt->visible(), pinText != nullptr);
        if (pinText) {
            EXPECT_EQ(prompt->label().text(), pinText);
            prompt->cancel();
            ASSERT_TRUE(waitForRequests());
            // The wait comes before this count so that a request sent despite the cancel would
            // have reached the server by now.
            EXPECT_EQ(server.count(base + r.path), 0) << "cancel sends nothing";
            // Cancel dropped the pending action, so the query has to be started again.
            CrewRecordQuery::start(r.kind);
            // Not 1234: the prompt takes that for the factory default and would demand a change
            // before running the query.
            prompt->field().setText("2580");
            prompt->confirm();
        }
        // For a guarded query this wait spans two requests in a row, the PIN check and the query
        // that its yes sends.
        ASSERT_TRUE(waitForRequests());
        EXPECT_EQ(server.count(base + r.path), 1);
        EXPECT_EQ(dialog->shownTitle(), r.title);
        press("btnOk");
    }
    // Spelled out because the loop compares the prompt only with the definition itself. STREQ
    // compares the characters, where EXPECT_EQ would compare two pointers.
    EXPECT_STREQ(CrewRecordQuery::definition(Kind::Payslip).pinText,
                 "Please enter your 4-digit pin to view your payslip");
    EXPECT_STREQ(CrewRecordQuery::definition(Kind::Allotment).pinText,
                 "Please enter your 4-digit PIN code to view your allotment info");
}

}  // namespace
