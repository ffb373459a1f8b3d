// The record screen pattern that the document checklist and the travel info share, run on both
// against a scripted crew-records server: the summary then the list, both stored; the dated
// offer of the stored copy when the server cannot be reached; the stored list only after the
// stored summary was chosen; caching switched off; answers that do not read.
#include "Globals.h"
#include "TransparentObject.h"
#include "network/AnswerReader.h"
#include "platform/display/TextField.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/CrewRecordQuery.h"
#include "ui/DialogBox.h"
#include "ui/LoadingMessage.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/RecordScreenFixture.h"
#include "ui/screens/documentChecklist/DocumentChecklistScreen.h"
#include "ui/screens/travelInfo/TravelInfoScreen.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// One screen to run the whole suite on. The records are held by reference, so they must outlive
// the table; here they are static members of the two screen classes.
struct Screen {
    const char* name;
    const RecordScreen::Records& records;
    std::function<std::shared_ptr<RecordScreen>()> make;
    const char* summary;  // an answer as the demo back-end sends it, and how the panel shows it
    const char* summaryText;
    const char* list;  // two entries
    const char* firstRow;
};

// The expected texts follow the position of the children, not their order in the answer. A
// checklist row shows children 1, 0, 3 and 4, which leaves out the document number; a travel row
// shows 4, 1, 2, 3 and 0, so the departure time leads and the status ends it. The summary panel
// shows the first seven values of the checklist answer, and its eighth, the remark, is there to
// prove it is dropped.
const Screen kScreens[] = {
    {"DocumentChecklist", DocumentChecklistScreen::documentRecords, [] { return DocumentChecklistScreen::make(); },
     "<DocumentCrewInfo><CrewName>JUAN SANTOS DELA CRUZ</CrewName><Rank>Second Engineer</Rank>"
     "<Vessel>MV Northern Bright</Vessel><Principal>Northern Shipping Pte Ltd</Principal>"
     "<DocumentStatus>1 document expiring soon</DocumentStatus><CompletedDocuments>4 of 5</CompletedDocuments>"
     "<LastUpdated>2025-06-01</LastUpdated><Remark>not shown</Remark></DocumentCrewInfo>",
     "JUAN SANTOS DELA CRUZ\nSecond Engineer\nMV Northern Bright\nNorthern Shipping Pte Ltd\n"
     "1 document expiring soon\n4 of 5\n2025-06-01",
     "<DocumentList><Document><DocumentType>Travel</DocumentType><DocumentName>Passport</DocumentName>"
     "<DocumentNumber>P1234567A</DocumentNumber><ExpiryDate>2029-03-14</ExpiryDate><Status>Valid</Status></Document>"
     "<Document><DocumentType>Medical</DocumentType><DocumentName>Yellow Fever</DocumentName>"
     "<DocumentNumber>YF-5511</DocumentNumber><ExpiryDate/><Status>Submit a copy</Status></Document></DocumentList>",
     "Passport\nTravel\n2029-03-14\nValid"},
    {"TravelInfo", TravelInfoScreen::travelRecords, [] { return TravelInfoScreen::make(); },
     "<TravelInfo><DepartureDate>2025-06-26</DepartureDate><Origin>Manila (MNL)</Origin>"
     "<Destination>Singapore (SIN)</Destination><TravelAgent>Bluewater Travel</TravelAgent></TravelInfo>",
     "2025-06-26\nManila (MNL)\nSingapore (SIN)\nBluewater Travel",
     "<TravelInfoList><TravelLeg><Status>Ticketed</Status><FlightNumber>PR 501</FlightNumber>"
     "<DepartureAirport>MNL</DepartureAirport><ArrivalAirport>SIN</ArrivalAirport>"
     "<DepartureTime>2025-06-26 09:05</DepartureTime></TravelLeg><TravelLeg><Status>Return open</Status>"
     "<FlightNumber>SQ 916</FlightNumber><DepartureAirport>SIN</DepartureAirport><ArrivalAirport>MNL</ArrivalAirport>"
     "<DepartureTime>2026-02-20 19:40</DepartureTime></TravelLeg></TravelInfoList>",
     "2025-06-26 09:05\nPR 501\nMNL\nSIN\nTicketed"},
};

// It holds one entry where the scripted lists hold two, so the number of rows alone tells a stored
// list from a fresh one.
constexpr const char* kOldList = "<List><Entry><a>old</a><b>entry</b></Entry></List>";

// Each test below runs once per entry of kScreens, and the helpers read the paths, storage entries
// and answers from that parameter.
class RecordScreens : public testsupport::RecordScreenFixture, public ::testing::WithParamInterface<Screen> {
protected:
    const RecordScreen::Records& records() const { return GetParam().records; }
    std::string summaryPath() const { return path(records().summaryPath); }
    std::string listPath() const { return path(records().listPath); }
    void serverAnswers()
    {
        server.answer(summaryPath(), 200, GetParam().summary);
        server.answer(listPath(), 200, GetParam().list);
    }
    // Called after serverAnswers, this replaces the good answers, which is how a test loses the
    // connection between two visits.
    void serverFails()
    {
        server.answer(summaryPath(), 503, "");
        server.answer(listPath(), 503, "");
    }
    // A stored copy from an earlier visit, its list holding one entry.
    void storeEarlierCopy() const
    {
        // The summary is the same one the server would send; just the list differs from the
        // scripted answer.
        Globals::saveFile(records().summaryEntry, GetParam().summary);
        Globals::saveFile(records().listEntry, kOldList);
    }
    std::shared_ptr<RecordScreen> openScreen() { return open(GetParam().make()); }
    // Both sides of a comparison go through the reader, so a difference in how the same XML is
    // written out does not count as a difference in content.
    static std::string normalised(const std::string& xml) { return AnswerReader(xml).xml(); }
    std::string stored(const char* entry) const { return Globals::readFile(entry, true, "none"); }
};

TEST_P(RecordScreens, SummaryThenListAreShownAndStored)
{
    serverAnswers();
    // The screen is added by hand because open() waits for the answers, and by then the empty
    // panel and the loading text could no longer be seen.
    auto screen = GetParam().make();
    shell->stage().addChildAt(screen, 0);
    EXPECT_EQ(screen->summaryPanel().currentLook(), RecordScreen::Empty);
    EXPECT_EQ(overlay->label().text(), records().summaryLoading);
    ASSERT_TRUE(waitForRequests());

    const std::string query = std::string("?simsource=") + sim;
    // Comparing the whole list checks the order as well: the summary is asked for first, the list
    // second, and nothing else is sent.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{summaryPath() + query, listPath() + query}));
    EXPECT_EQ(screen->summaryPanel().currentLook(), RecordScreen::Values);
    EXPECT_EQ(screen->summaryText().text(), GetParam().summaryText);
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(screen->items()[0]->part<platform::TextField>("txtInfo").text(), GetParam().firstRow);
    EXPECT_EQ(normalised(stored(records().summaryEntry)), normalised(GetParam().summary));
    EXPECT_EQ(normalised(stored(records().listEntry)), normalised(GetParam().list));
    EXPECT_FALSE(dialog->isActive());
    EXPECT_FALSE(screen->viewCache());

    // The panel spans the screen; the list's viewport fills the rest beneath it.
    EXPECT_NEAR(screen->summaryPanel().width(), Globals::screenWidth, 1);
    // The panel is scaled to the screen's width, so its height in pixels is the design height
    // times that scale. The rows start at this height, and the list gets what is left of the
    // window.
    const double panelHeight = screen->summaryPanel().designHeight() * screen->summaryPanel().scaleY();
    EXPECT_DOUBLE_EQ(screen->rowHolder().y(), panelHeight);
    EXPECT_DOUBLE_EQ(screen->listArea()->myHeight, Globals::windowHeight - panelHeight);
    EXPECT_DOUBLE_EQ(screen->listArea()->stretchLimit, 0.6);

    // Removing the screen from the stage must also empty its rows, though the test still holds the
    // screen itself.
    close(screen);
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(screen->rowHolder().numChildren(), 0u);
}

TEST_P(RecordScreens, StoredCopyIsOfferedDatedAndItsListStandsInWhenTheListFailsToo)
{
    // The first visit stores the copies that the second one is offered, so the server may fail
    // only after that visit has been answered and closed.
    serverAnswers();
    close(openScreen());
    serverFails();
    auto screen = openScreen();
    ASSERT_TRUE(dialog->isActive());
    EXPECT_EQ(dialog->currentLook(), DialogBox::Question);
    EXPECT_EQ(dialogMessage(), records().offer);
    EXPECT_EQ(screen->summaryPanel().currentLook(), RecordScreen::Empty);

    // The first button is the Yes of the offer. It brings up the stored summary and sends the
    // request for the list, which fails in turn.
    press("btnOption1");
    // The notice carries the time the summary file was written, so the expected text is built from
    // the file itself and not from the clock.
    const auto written = Globals::fileDatetime(records().summaryEntry);
    ASSERT_TRUE(written);
    EXPECT_EQ(dialog->currentLook(), DialogBox::Message);
    EXPECT_EQ(dialogMessage(), std::string(CrewRecordQuery::offlinePrefix) + Globals::dateToString(*written) + " " +
                                   Globals::dateToHours(*written));
    EXPECT_TRUE(screen->viewCache());
    EXPECT_EQ(screen->summaryPanel().currentLook(), RecordScreen::Values);
    EXPECT_EQ(screen->summaryText().text(), GetParam().summaryText);
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(screen->items()[0]->part<platform::TextField>("txtInfo").text(), GetParam().firstRow);
    // One request comes from the first visit and one follows the Yes, which makes two.
    EXPECT_EQ(server.count(listPath()), 2);  // the server is asked first
}

TEST_P(RecordScreens, AfterYesAFreshListIsShownAndStoredInsteadOfTheStoredOne)
{
    storeEarlierCopy();
    // Only the summary fails here. The list can still be fetched once the stored summary is
    // accepted, and its two rows replace the single stored entry.
    server.answer(summaryPath(), 500, "");
    server.answer(listPath(), 200, GetParam().list);
    auto screen = openScreen();
    press("btnOption1");
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(normalised(stored(records().listEntry)), normalised(GetParam().list));
}

TEST_P(RecordScreens, NoLeavesTheEmptyPanelAndAsksForNothingMore)
{
    storeEarlierCopy();
    serverFails();
    auto screen = openScreen();
    // The second button declines the offer, so the stored copy stays unused even though it is
    // there.
    press("btnOption2");
    EXPECT_FALSE(dialog->isActive());
    EXPECT_EQ(screen->summaryPanel().currentLook(), RecordScreen::Empty);
    EXPECT_TRUE(screen->items().empty());
    // The list request waits for a summary to be shown, fresh or stored; a declined offer
    // therefore sends none.
    EXPECT_EQ(server.count(listPath()), 0);
}

TEST_P(RecordScreens, FailureWithoutAStoredCopySaysSoAndAsksForNoList)
{
    auto screen = openScreen();  // nothing scripted: the server answers 404
    EXPECT_EQ(dialog->currentLook(), DialogBox::Message);
    EXPECT_EQ(dialogMessage(), RecordScreen::noConnection);
    EXPECT_EQ(screen->summaryPanel().currentLook(), RecordScreen::Empty);
    EXPECT_EQ(server.count(listPath()), 0);
}

TEST_P(RecordScreens, WithCachingOffAVisitErasesTheCopiesAndALaterFailureHasNone)
{
    // Copies are stored first so that the visit has something to erase.
    storeEarlierCopy();
    // The switch has to be off before the screen opens, since the visit itself does the erasing.
    Globals::allowKRDSCache = false;
    serverAnswers();
    auto screen = openScreen();
    EXPECT_EQ(screen->items().size(), 2u);
    // Even the answers just shown are not written: both entries read back empty after a visit that
    // filled two rows.
    EXPECT_EQ(stored(records().summaryEntry), "");
    EXPECT_EQ(stored(records().listEntry), "");
    close(screen);

    // The second visit shows the effect of the erasing: with no copy left, the plain no-connection
    // message comes up instead of the offer.
    serverFails();
    openScreen();
    EXPECT_EQ(dialog->currentLook(), DialogBox::Message);
    EXPECT_EQ(dialogMessage(), RecordScreen::noConnection);
}

TEST_P(RecordScreens, ListFailureAfterAFreshSummaryShowsTheMessageNotTheStoredRows)
{
    // A stored list exists, yet it must not be mixed with a summary that has just come from the
    // server. It stands in only after the stored summary was chosen.
    storeEarlierCopy();
    server.answer(summaryPath(), 200, GetParam().summary);
    server.answer(listPath(), 500, "");
    auto screen = openScreen();
    EXPECT_EQ(dialogMessage(), records().listFailure);
    EXPECT_TRUE(screen->items().empty());
}

// Unreadable answers are not kept: the last good copy stays for the next time offline.
TEST_P(RecordScreens, AnswersThatDoNotReadStopQuietlyAndKeepTheStoredCopy)
{
    // An answer pair with status 200, and whether the screen gets as far as asking for the list.
    struct Case {
        const char* summary;
        const char* list;
        bool listAsked;
    };
    // The first three cases stop at the summary: one without children, one cut off and one holding
    // bare text. The last two pass a good summary and stop at the list, once cut off and once bare
    // text.
    for (const Case& c : {Case{"<Summary/>", GetParam().list, false}, Case{"<Summary><a>x", GetParam().list, false},
                          Case{"<string>No record found</string>", GetParam().list, false},
                          Case{GetParam().summary, "<List><Entry>", true}, Case{GetParam().summary, "true", true}}) {
        SCOPED_TRACE(std::string(c.summary) + " / " + c.list);
        storeEarlierCopy();
        server.answer(summaryPath(), 200, c.summary);
        server.answer(listPath(), 200, c.list);
        // The server's count runs on through the loop, so each case is measured by the difference
        // from its own start.
        const int listed = server.count(listPath());
        auto screen = openScreen();
        EXPECT_EQ(server.count(listPath()) - listed, c.listAsked ? 1 : 0);
        // The panel leaves its empty look in every case, even when the summary could not be read.
        EXPECT_EQ(screen->summaryPanel().currentLook(), RecordScreen::Values);
        EXPECT_TRUE(screen->items().empty());
        EXPECT_FALSE(dialog->isActive());
        EXPECT_EQ(stored(records().listEntry), kOldList);
        // Closed here so that the next case does not open its screen on top of this one.
        close(screen);
    }
}

// Leaving does not throw the answers away: the next visit without a connection can offer them.
TEST_P(RecordScreens, AnswersThatArriveAfterLeavingAreStoredButNotFollowedUp)
{
    serverAnswers();
    auto screen = GetParam().make();
    shell->stage().addChildAt(screen, 0);
    // The screen leaves before the test waits for the summary, so the answer reaches a screen that
    // is off the stage. The test's own pointer keeps it alive for the checks below.
    close(screen);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(normalised(stored(records().summaryEntry)), normalised(GetParam().summary));
    // The summary is stored, but a screen that has left does not go on to the list.
    EXPECT_EQ(server.count(listPath()), 0);
    EXPECT_TRUE(screen->items().empty());

    // Left while the list was on its way.
    Globals::saveFile(records().listEntry, kOldList);
    // The old list saved just before makes the later write visible: the entry must change from one
    // row's worth to the full answer.
    screen = GetParam().make();
    shell->stage().addChildAt(screen, 0);
    // The first half asked for no list, so a count of one is this screen's request. Closing right
    // after it leaves the answer to arrive with the screen gone.
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil([&] { return server.count(listPath()) == 1; }));
    close(screen);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(normalised(stored(records().listEntry)), normalised(GetParam().list));
    EXPECT_TRUE(screen->items().empty());
    EXPECT_FALSE(dialog->isActive());
}

// The screen's name becomes the end of each test name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Screens, RecordScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& p) { return std::string(p.param.name); });

}  // namespace
