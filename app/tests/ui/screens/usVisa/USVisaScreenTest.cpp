// The US visa schedule against a scripted crew-records server: the briefing first, the tabs
// (only the hidden page's tab reacts, every switch asks again), answers without a schedule and
// failures on either page.
#include "Globals.h"
#include "TransparentObject.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/LoadingMessage.h"
#include "ui/screens/RecordScreenFixture.h"
#include "ui/screens/usVisa/USVisaScreen.h"

#include <string>

namespace {

namespace Api = CrewRecordsApi;

// Drives the tabs by position on the stage, as a finger would, so the tests also cover where the
// screen accepts a tap.
class USVisaScreenTest : public testsupport::RecordScreenFixture {
protected:
    // The centre of a tab, in stage pixels: 1 briefing, 2 interview.
    platform::Point tab(const USVisaScreen& screen, int n) const
    {
        // Tab widths are in layout units, so they are scaled: tab 1 is centred at 0.5 widths and
        // tab 2 at 1.5. The screen's own y is already in stage pixels and is added unscaled.
        const double s = screen.scaleX();
        return {(n - 0.5) * USVisaScreen::tabWidth * s, screen.y() + USVisaScreen::tabHeight / 2 * s};
    }
    void tapTab(const USVisaScreen& screen, int n)
    {
        // Returns only once the answer is in, so the caller can check the finished page. To see
        // the loading message, tap the stage directly instead.
        shell->tap(tab(screen, n));
        EXPECT_TRUE(waitForRequests());
    }
};

TEST_F(USVisaScreenTest, BriefingFirstThenOnlyTheOtherTabSwitchesAndEachSwitchAsksAgain)
{
    server.answer(path(Api::GetUSVISABrf), 200,
                  "<USVisaBriefing><ScheduleDate>2025-06-10</ScheduleDate><ScheduleTime>9:00 AM</ScheduleTime>"
                  "<Venue>Velmora Office</Venue></USVisaBriefing>");
    server.answer(path(Api::GetUSVISAInt), 200,
                  "<USVisaInterview><ScheduleDate>2025-06-12</ScheduleDate><ScheduleTime>7:30 AM</ScheduleTime>"
                  "<Venue>US Embassy</Venue></USVisaInterview>");
    auto screen = USVisaScreen::make();
    EXPECT_DOUBLE_EQ(screen->scaleX(), Globals::screenWidth / 415);
    // Added by hand instead of with open(), so that the loading text can be read before the answer
    // arrives. Index 0 puts the screen beneath what is already on the stage.
    shell->stage().addChildAt(screen, 0);
    EXPECT_EQ(overlay->label().text(), USVisaScreen::briefingLoading);
    ASSERT_TRUE(waitForRequests());
    const std::string query = std::string("?simsource=") + sim;
    // Compares the whole record, so it also shows that the interview was not fetched ahead.
    EXPECT_EQ(server.requests(), std::vector<std::string>{path(Api::GetUSVISABrf) + query});
    EXPECT_EQ(screen->page(), USVisaScreen::Briefing);
    EXPECT_EQ(screen->txtBriefingInfo().text(), "2025-06-10\n9:00 AM\nAt: Velmora Office");
    EXPECT_FALSE(screen->noDataNotice().visible());
    // The area that takes taps covers the other page's tab: one tab width in while the briefing
    // shows, 0 while the interview does.
    EXPECT_DOUBLE_EQ(screen->tabHotArea().x(), USVisaScreen::tabWidth);

    tapTab(*screen, 1);  // the shown page's own tab
    EXPECT_EQ(screen->page(), USVisaScreen::Briefing);
    EXPECT_EQ(server.requests().size(), 1u);

    // Not tapTab(), which would wait past the moment when the loading text shows.
    shell->tap(tab(*screen, 2));
    EXPECT_EQ(overlay->label().text(), USVisaScreen::interviewLoading);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(screen->page(), USVisaScreen::Interview);
    EXPECT_EQ(server.requests().back(), path(Api::GetUSVISAInt) + query);
    EXPECT_EQ(screen->txtInterviewInfo().text(), "2025-06-12\n7:30 AM\nAt: US Embassy");
    EXPECT_TRUE(screen->part("interviewPage").visible());
    EXPECT_FALSE(screen->part("briefingPage").visible());
    EXPECT_DOUBLE_EQ(screen->tabHotArea().x(), 0);

    tapTab(*screen, 2);
    EXPECT_EQ(screen->page(), USVisaScreen::Interview);
    tapTab(*screen, 1);
    EXPECT_EQ(screen->page(), USVisaScreen::Briefing);
    // One request from opening and one from coming back; the taps on a shown page's own tab added
    // none.
    EXPECT_EQ(server.count(path(Api::GetUSVISABrf)), 2);
    EXPECT_DOUBLE_EQ(screen->tabHotArea().x(), USVisaScreen::tabWidth);
}

TEST_F(USVisaScreenTest, AnswerWithoutAScheduleShowsTheNoticeOnEitherPage)
{
    // In turn: a root without children, XML that is cut off, text that is no XML, and an empty
    // body. All come with status 200, so they give the notice but no dialog.
    for (const char* answer : {"<USVisaBriefing/>", "<USVisaBriefing><a>x", "true", ""}) {
        SCOPED_TRACE(answer);
        server.answer(path(Api::GetUSVISABrf), 200, answer);
        server.answer(path(Api::GetUSVISAInt), 200, answer);
        auto screen = open(USVisaScreen::make());
        EXPECT_TRUE(screen->noDataNotice().visible());
        EXPECT_EQ(screen->noDataText().text(), USVisaScreen::noSchedule);
        tapTab(*screen, 2);
        EXPECT_TRUE(screen->noDataNotice().visible());
        EXPECT_EQ(screen->noDataText().text(), USVisaScreen::noSchedule);
        EXPECT_FALSE(dialog->isActive());
        // Takes this turn's screen away before the next one opens its own.
        close(screen);
    }
}

TEST_F(USVisaScreenTest, ScheduleTextLeavesOutWhatTheAnswerLacks)
{
    // The element names are arbitrary because children are read by position: date, time, venue,
    // with a fourth ignored. A missing venue drops its "At:" line, and a root holding only text is
    // shown as it is.
    const struct {
        const char* answer;
        const char* text;
    } cases[] = {
        {"<r><d>2025-06-10</d><t>9:00 AM</t><v>Manila</v><x>more</x></r>", "2025-06-10\n9:00 AM\nAt: Manila"},
        {"<r><d>2025-06-10</d><t>9:00 AM</t></r>", "2025-06-10\n9:00 AM"},
        {"<r><d>2025-06-10</d><t/><v>Manila</v></r>", "2025-06-10\n\nAt: Manila"},  // an empty time keeps its line,
        {"<r>To be announced</r>", "To be announced"},
    };
    // The temporary reader lives until the end of the whole expression, so its root stays valid
    // during the call.
    for (const auto& c : cases)
        EXPECT_EQ(USVisaScreen::scheduleText(AnswerReader(c.answer).root()), c.text) << c.answer;
}

TEST_F(USVisaScreenTest, FailuresSayTheServerCannotBeReachedWithEachPagesNotice)
{
    auto screen = open(USVisaScreen::make());  // nothing scripted: 404
    EXPECT_EQ(dialogMessage(), USVisaScreen::noConnection);
    EXPECT_TRUE(screen->noDataNotice().visible());
    EXPECT_EQ(screen->noDataText().text(), USVisaScreen::noSchedule);

    // The first dialog is dismissed so that the message checked next belongs to the interview's
    // failure.
    shell->frames(1);
    shell->press(dialog->part("btnOk"));
    shell->frames(1);
    tapTab(*screen, 2);
    EXPECT_EQ(dialogMessage(), USVisaScreen::noConnection);
    EXPECT_TRUE(screen->noDataNotice().visible());
    // The interview's notice after a failure differs from the briefing's, which shows the
    // no-schedule text.
    EXPECT_EQ(screen->noDataText().text(), USVisaScreen::noData);
}

}  // namespace
