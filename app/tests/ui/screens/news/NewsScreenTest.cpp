// The news list: rows built from an answer (order, texts, looks, stacking), the stored answer
// when the server cannot be reached, the tap-versus-scroll rule, and the details panel.
#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/news/NewsDetails.h"
#include "ui/screens/news/NewsFixture.h"
#include "ui/screens/news/NewsItem.h"
#include "ui/screens/news/NewsScreen.h"

namespace {

using testsupport::Article;

class NewsScreenTest : public testsupport::NewsFixture {
protected:
    NewsItem& row(std::size_t i) const { return *screen->items().at(i); }
    NewsDetails& details() const { return screen->newsDetails(); }
    // Opens the screen on a list of `n` plain articles.
    void openList(int n)
    {
        std::vector<Article> articles;
        // The day is appended to a fixed 0, so the dates are well formed for lists of up to nine
        // articles; the longest here has six.
        for (int i = 1; i <= n; ++i)
            articles.push_back({"Article " + std::to_string(i), "2025-06-0" + std::to_string(i), "Body", {}});
        server.answer(newsPath, 200, answerWith(articles));
        open();
        // ASSERT needs a function returning void and leaves just this helper when it fails; the
        // calling test carries on.
        ASSERT_EQ(screen->items().size(), static_cast<std::size_t>(n));
    }
};

TEST_F(NewsScreenTest, RowsFollowTheAnswerInOrderWithTheirTextsLooksAndPlaces)
{
    server.answer(
        newsPath, 200,
        answerWith({
            {"Crew change flights resume", "2025-06-02T09:30:00", "Daily flights.\nReport  early,   please", {}},
            {"Refresher courses", "2025-05-28", "Line one\nline two", {}},
            {"Family day", {}, {}, {}},
        }));
    open();
    ASSERT_EQ(screen->items().size(), 3u);
    struct Expected {
        const char* header;
        const char* date;
        const char* content;
        int look;
    };
    // The date is cut before its T. In the first body the line feed goes, the two spaces before
    // "early" vanish and the three before "please" shrink to one. Absent fields read as empty
    // texts.
    const Expected expected[] = {
        {"Crew change flights resume", "2025-06-02", "Daily flights.Reportearly, please", 2},
        {"Refresher courses", "2025-05-28", "Line oneline two", 1},
        {"Family day", "", "", 2},
    };
    // Running sum of the heights, so a gap or an overlap between two rows shows up at the lower
    // one.
    double y = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i).txtHeader().text(), expected[i].header);
        EXPECT_EQ(row(i).txtDate().text(), expected[i].date);
        EXPECT_EQ(row(i).txtContent().text(), expected[i].content);
        EXPECT_EQ(row(i).currentLook(), expected[i].look);
        EXPECT_EQ(row(i).parent(), &screen->newsItemContainer());
        EXPECT_NEAR(row(i).y(), y, 1e-6);
        EXPECT_NEAR(row(i).width(), Globals::screenWidth, 0.01);
        EXPECT_NEAR(row(i).scaleY(), row(i).scaleX(), 1e-12);
        y += row(i).height();
    }
    EXPECT_FALSE(screen->noDataError().visible());
    EXPECT_NE(Globals::readFile(NewsScreen::cacheEntry).find("Crew change flights resume"), std::string::npos);
    const auto sent = server.requests();
    // The list asks for page 0; the whole request log is searched, so other requests do not
    // matter.
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::string(newsPath) + "?page_number=0"), sent.end());
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(NewsScreenTest, CleaningTheBodyDropsLineFeedsAndPairsOfSpaces)
{
    // Spaces go in pairs from the left: three leave one, four leave none. A carriage return stays.
    // Line feeds are dropped first, so in "line \n end" the two spaces meet and then vanish as a
    // pair.
    const std::pair<const char*, const char*> cases[] = {
        {"two  words", "twowords"}, {"three   words", "three words"}, {"four    words", "fourwords"},
        {"a\nb\r\nc", "ab\rc"},     {"line \n end", "lineend"},       {"", ""},
    };
    for (const auto& [body, shown] : cases) EXPECT_EQ(NewsItem::cleanContent(body), shown) << body;
}

TEST_F(NewsScreenTest, AShortTitleStaysOnOneLineAndALongOneWrapsGrowingUpward)
{
    server.answer(
        newsPath, 200,
        answerWith({{"Short title", "", "", {}},
                    {"Typhoon season advisory for vessels in the South China Sea and the Luzon Strait", "", "", {}}}));
    open();
    ASSERT_EQ(screen->items().size(), 2u);
    const auto& shortTitle = row(0).txtHeader();
    const auto& longTitle = row(1).txtHeader();
    EXPECT_FALSE(shortTitle.wordWrap());
    EXPECT_LE(shortTitle.width(), NewsItem::headerWrapWidth);
    EXPECT_TRUE(longTitle.wordWrap());
    EXPECT_NEAR(longTitle.width(), NewsItem::headerWrapWidth, 1e-9);
    // One and a half times the height is enough to prove a second line without depending on the
    // font's exact metrics.
    EXPECT_GT(longTitle.height(), 1.5 * shortTitle.height());
    // The bottom edge is fixed and y follows from the height, so a taller title starts higher up
    // and does not run into what lies below.
    for (const auto* title : {&shortTitle, &longTitle})
        EXPECT_NEAR(title->y() + title->height(), NewsItem::headerBottom, 1e-9);
    EXPECT_LT(longTitle.y(), shortTitle.y());
}

// What the screen shows when the answer is missing or unusable, with and without a stored one.
struct Fallback {
    const char* name;
    int status;
    const char* body;
    bool stored;  // "cache/news" holds an earlier answer
    std::size_t rows;
    bool noticeVisible;
    bool storedAfter;         // the entry afterwards still (or now) holds a readable answer
    const char* firstHeader;  // of the first row, when there are rows
};

// Takes the helpers of NewsScreenTest and adds a parameter, so each row of the table runs as a
// test with its own fixture and empty database.
class NewsFallback : public NewsScreenTest, public ::testing::WithParamInterface<Fallback> {};

// A failed or unreadable answer falls back on the stored list, and the notice appears just when
// there is none. A readable answer without news is no failure: the list is empty, without a
// notice, and the stored copy is not brought up.
const Fallback fallbacks[] = {
    {"FailedWithStoredCopy", 500, "error", true, 2, false, true, "Stored one"},
    {"FailedWithoutStoredCopy", 500, "error", false, 0, true, false, ""},
    {"UnreadableAnswerKeepsTheStoredCopy", 200, "<html><body>Bad gateway", true, 2, false, true, "Stored one"},
    {"AnswerWithoutNews", 200, "<response><status>ok</status></response>", true, 0, false, true, ""},
    {"AnswerWithEmptyNews", 200, "<response><news/></response>", false, 0, false, true, ""},
};

TEST_P(NewsFallback, ShowsTheRightListSilently)
{
    const Fallback& f = GetParam();
    const std::string storedAnswer = answerWith({{"Stored one", "2025-01-01", "", {}}, {"Stored two", "", "", {}}});
    // Has to be in place before open(), because the screen turns to the entry as soon as its
    // request fails.
    if (f.stored) Globals::saveFile(NewsScreen::cacheEntry, storedAnswer);
    server.answer(newsPath, f.status, f.body);
    open();
    EXPECT_EQ(screen->items().size(), f.rows);
    // row(0) would throw on an empty list, so the header is checked just for the cases that expect
    // rows.
    if (f.rows > 0) {
        EXPECT_EQ(row(0).txtHeader().text(), f.firstHeader);
    }
    EXPECT_EQ(screen->noDataError().visible(), f.noticeVisible);
    const std::string entry = Globals::readFile(NewsScreen::cacheEntry);
    EXPECT_EQ(!entry.empty(), f.storedAfter);
    // For the failures a non-empty entry is not enough: it must equal what was there before, or
    // stay empty if nothing was.
    if (f.status != 200 || std::string(f.body).starts_with("<html")) {
        EXPECT_EQ(entry, f.stored ? storedAnswer : "");  // untouched
    }
    EXPECT_FALSE(dialog->isActive());  // never a dialog
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Answers, NewsFallback, ::testing::ValuesIn(fallbacks),
                         [](const ::testing::TestParamInfo<Fallback>& p) { return std::string(p.param.name); });

TEST_F(NewsScreenTest, ATapOpensTheArticleOnlyWhenTheFingerMovedLessThan50Pixels)
{
    openList(2);
    // The limit is strict and counts in both directions: 49 up or down still opens the article, 50
    // does not.
    const std::pair<double, bool> moves[] = {{0, true},   {49, true},   {-49, true},
                                             {50, false}, {-50, false}, {180, false}};
    for (const auto& [dy, opens] : moves) {
        SCOPED_TRACE(dy);
        // A move that opened the panel leaves the flag set, which would make the next one look
        // like a tap too.
        details().active = false;
        const platform::Point at = testsupport::ToolkitStage::centreOf(row(0));
        shell->press(at);
        shell->move({at.x, at.y + dy});
        shell->release({at.x, at.y + dy});
        EXPECT_EQ(details().active, opens);
        if (opens) {
            EXPECT_EQ(details().txtTitle().text(), "Article 1");
        }
    }
}

TEST_F(NewsScreenTest, TheDetailsSlideInWithTheArticleAndOutOnReturn)
{
    openList(2);
    const double w = Globals::screenWidth;
    // Lets the panel settle in its resting place, one screen width to the right, before its
    // position is measured.
    shell->frames(2);
    EXPECT_NEAR(details().x(), w, 1e-6);  // waits off screen to the right
    EXPECT_NEAR(details().width(), w, 0.01);
    shell->tap(row(1));
    EXPECT_TRUE(details().active);
    shell->frames(1);
    // The first frame covers half of the way, from w to w / 2; forty more must bring the panel
    // within a thousandth of its goal.
    EXPECT_NEAR(details().x(), w * 0.5, 1e-6);
    shell->frames(40);
    EXPECT_LT(details().x(), 1e-3);
    EXPECT_EQ(details().txtTitle().text(), "Article 2");
    EXPECT_EQ(details().txtDate().text(), "2025-06-02");
    EXPECT_EQ(details().txtContent().text(), "Body");
    EXPECT_NEAR(details().y(), screen->detailsArea().y(), 1e-9);
    EXPECT_NEAR(screen->detailsArea().x(), details().x(), 1e-9);  // the viewport follows the panel

    shell->tap(details().btnReturn());
    EXPECT_FALSE(details().active);
    shell->frames(1);
    // Going back, the first frame again covers about half of the way; 0.49 allows for the start
    // not being exactly 0.
    EXPECT_GT(details().x(), w * 0.49);
    shell->frames(40);
    EXPECT_NEAR(details().x(), w, 1e-3);
}

TEST_F(NewsScreenTest, TheDetailsTitleWrapsAt300UnitsAboveItsFixedBottom)
{
    server.answer(
        newsPath, 200,
        answerWith({{"Short", "", "", {}},
                    {"Masters are reminded to follow the weather routing updates for the whole season", "", "", {}}}));
    open();
    for (std::size_t i = 0; i < 2; ++i) {
        shell->tap(row(i));
        const auto& title = details().txtTitle();
        // The panel's title field is reused, so wrapping has to be decided anew for each article:
        // off for the short title, on for the long one.
        EXPECT_EQ(title.wordWrap(), i == 1);
        EXPECT_LE(title.width(), NewsDetails::titleWrapWidth + 1e-9);
        EXPECT_NEAR(title.y() + title.height(), NewsDetails::titleBottom, 1e-9);
    }
}

TEST_F(NewsScreenTest, ScrollingTheListMovesTheRowsAndShowsTheBar)
{
    openList(6);
    auto& rows = screen->newsItemContainer();
    // A list that fits the window would have nothing to scroll, and the checks below would mean
    // nothing.
    ASSERT_GT(rows.height(), Globals::windowHeight);
    const platform::Point at = testsupport::ToolkitStage::centreOf(row(1));
    shell->press(at);
    // Ten steps of 60 with a frame after each, 600 in total: well past the 50 that still count as
    // a tap, so releasing on a row opens nothing.
    for (int i = 1; i <= 10; ++i) {
        shell->move({at.x, at.y - 60.0 * i});
        shell->frames(1);
    }
    shell->release({at.x, at.y - 600});
    EXPECT_FALSE(details().active);
    EXPECT_LT(rows.y(), -400);
    const auto* bar = screen->listArea().childByName("scrollbarY");
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->alpha(), 0);
    shell->frames(200);
    // The lower bound is the position where the last row's bottom meets the window's; after 200
    // frames the list must have come to rest no further up, give or take 1.
    EXPECT_GE(rows.y(), screen->listArea().y() + Globals::windowHeight - rows.height() - 1);  // rests within bounds
}

TEST_F(NewsScreenTest, LeavingTheScreenRemovesTheRowsAndTheirTapHandlers)
{
    openList(2);
    const auto first = screen->items().front();
    // Checked before leaving as well, so that the missing handler afterwards is known to have been
    // removed and not simply absent from the start.
    EXPECT_TRUE(first->hasListener(platform::EventType::Tap));
    close();
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(screen->newsItemContainer().numChildren(), 0u);
    EXPECT_FALSE(first->hasListener(platform::EventType::Tap));
}

}  // namespace
