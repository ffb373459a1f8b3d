// The monthly load transactions against a scripted crew-records server on loopback: rows from
// an answer (texts by position, looks, stacking, the header's time), the answer kept in the
// cache store, and the stored list offered with its own time when the server fails.
#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/MobileLoadFixture.h"
#include "ui/screens/monthlyTransactions/MonthlyTransactionItem.h"
#include "ui/screens/monthlyTransactions/MonthlyTransactionsScreen.h"

#include <algorithm>
#include <string>

namespace {

using Screen = MonthlyTransactionsScreen;

const std::string sim = testsupport::MobileLoadFixture::sim;
const std::string path = "/QuorlinVRDSWebAPI/API/MobileApp/GetMonthlyLoadTrans";
// As the demo back-end sends it: date, amount, number loaded, status.
const std::string answer =
    "<MonthlyLoadTransactions>"
    "<Transaction><TransactionDate>2025-06-01T10:12:00</TransactionDate><Amount>500</Amount>"
    "<NumberLoaded>09281234567</NumberLoaded><Status>Loaded</Status></Transaction>"
    "<Transaction><TransactionDate>2025-05-15T18:40:00</TransactionDate><Amount>300</Amount>"
    "<NumberLoaded>09391234567</NumberLoaded><Status>Refused</Status></Transaction>"
    "<Transaction><A>2025-05-01</A><B>1000</B><C>09171234567</C></Transaction>"
    "</MonthlyLoadTransactions>";

class MonthlyTransactionsScreenTest : public testsupport::ScreenFixture<Screen> {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // 2025-06-05 08:07 UTC, shown at UTC+8.
        clock->setNow(1749110820000);
        // The offset is in seconds, 28800 here, so a cache time of 02:30 UTC must read as 10:30
        // AM.
        clock->setUtcOffset(8 * 3600);
    }
    // at() throws on a row that is not there, so a short list fails the test instead of reading
    // past its end.
    std::string info(std::size_t row) const { return screen->items().at(row)->txtInfo().text(); }
};

TEST_F(MonthlyTransactionsScreenTest, RowsShowTheTransactionsByPositionUnderTheTimeOfFetching)
{
    server.answer(path, 200, answer);
    open();
    ASSERT_EQ(screen->items().size(), 3u);
    // The children arrive as date, amount, number, status and are shown as amount, status, date,
    // number, with a P before the amount.
    EXPECT_EQ(info(0), "P500\nLoaded\n2025-06-01T10:12:00\n09281234567");
    EXPECT_EQ(info(1), "P300\nRefused\n2025-05-15T18:40:00\n09391234567");
    // This transaction's elements are called A, B and C, so it can be read by position alone; the
    // missing status still takes its line, hence the two line breaks in a row.
    EXPECT_EQ(info(2), "P1000\n\n2025-05-01\n09171234567") << "a missing fourth child reads empty";
    // y sums the heights so far: each row must begin exactly where the one above it ends.
    double y = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MonthlyTransactionItem& row = *screen->items()[i];
        EXPECT_EQ(row.currentLook(), i % 2 == 0 ? 2 : 1) << "first, third... rows take the second look";
        EXPECT_EQ(row.parent(), &screen->itemContainer());
        EXPECT_NEAR(row.y(), y, 1e-6);
        EXPECT_NEAR(row.width(), Globals::screenWidth, 0.01);
        EXPECT_NEAR(row.scaleY(), row.scaleX(), 1e-12);
        EXPECT_TRUE(row.cacheAsBitmap());
        y += row.height();
    }
    EXPECT_EQ(screen->summary().currentLook(), Screen::DataTime);
    EXPECT_EQ(screen->summaryText().text(), Screen::stamp(DateTime::now()));
    EXPECT_NEAR(screen->itemContainer().y(), screen->summary().height(), 1e-6);
    EXPECT_NEAR(screen->listArea().myHeight, Globals::windowHeight - screen->summary().height(), 1e-6);
    EXPECT_EQ(Globals::readFile(Screen::cacheEntry), answer);
    const auto sent = server.requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), path + "?simsource=" + sim), sent.end());
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(MonthlyTransactionsScreenTest, AnswerWithoutTransactionsGivesAnEmptyListUnderTheTime)
{
    // A well-formed answer with no children is a success: the header shows a time and no dialog
    // opens.
    server.answer(path, 200, "<MonthlyLoadTransactions/>");
    open();
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(screen->summary().currentLook(), Screen::DataTime);
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(MonthlyTransactionsScreenTest, FailureOffersTheStoredListWithTheTimeItWasKept)
{
    server.answer(path, 200, answer);
    open();
    // Ages the copy that the first visit stored, so its time differs from the test clock's and
    // shows which of the two the screen uses.
    Globals::executeSQL("UPDATE cache SET timestamp = '2025-06-01 02:30:00' WHERE name = :name", "0",
                        {{":name", std::string(Screen::cacheEntry)}});

    server.answer(path, 503, "down");
    open();
    // The stored list is not shown until the user accepts it; until then the screen stays at
    // NoData.
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(screen->summary().currentLook(), Screen::NoData);
    EXPECT_EQ(dialogMessage(), Screen::offer);
    pressButton("btnOption1");
    EXPECT_EQ(dialogMessage(), "Showing data  as of Jun 1 10:30 AM");
    EXPECT_EQ(screen->summary().currentLook(), Screen::DataTime);
    EXPECT_EQ(screen->summaryText().text(), "Jun 1 10:30 AM");
    ASSERT_EQ(screen->items().size(), 3u);
    EXPECT_EQ(info(0), "P500\nLoaded\n2025-06-01T10:12:00\n09281234567");
    pressButton("btnOk");

    // The server still answers 503, so the offer comes back; declining it closes the dialog and
    // leaves the list empty.
    open();
    pressButton("btnOption2");
    EXPECT_FALSE(dialog->isActive());
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(screen->summary().currentLook(), Screen::NoData);
}

TEST_F(MonthlyTransactionsScreenTest, WithoutAStoredListFailureSaysSo)
{
    struct Case {
        const char* name;
        bool cache;
        const char* body;  // what the first visit gets, with caching on or off
    };
    // Three ways to end up without a usable copy: no earlier visit, a good answer fetched while
    // caching is off, and an answer cut short inside its XML.
    const Case cases[] = {
        {"nothing stored", true, nullptr},
        {"caching off stores the empty text", false, answer.c_str()},
        {"an unreadable answer keeps nothing", true, "<MonthlyLoadTransactions><Transaction>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the entry, since the cases share one store; an empty text counts as no copy, as
        // the first case shows.
        Globals::saveFile(Screen::cacheEntry, "");
        Globals::allowKRDSCache = c.cache;
        if (c.body) {
            server.answer(path, 200, c.body);
            open();
            // The unreadable answer may raise a dialog of its own; it is closed so that the
            // message checked below comes from the second visit.
            if (dialog->isActive()) pressButton("btnOk");
        }
        server.answer(path, 500, "");
        open();
        EXPECT_EQ(dialogMessage(), Screen::noCopy);
        EXPECT_EQ(screen->summary().currentLook(), Screen::NoData);
        pressButton("btnOk");
    }
}

TEST_F(MonthlyTransactionsScreenTest, UnreadableAnswerKeepsTheLastGoodListAndOffersIt)
{
    server.answer(path, 200, answer);
    open();
    // Status 200 is not enough: the text has to parse before it may replace the stored copy, which
    // stays byte for byte.
    server.answer(path, 200, "<MonthlyLoadTransactions><Transaction>");
    open();
    EXPECT_EQ(Globals::readFile(Screen::cacheEntry), answer);
    EXPECT_EQ(dialogMessage(), Screen::offer);
}

TEST_F(MonthlyTransactionsScreenTest, LeavingTheScreenRemovesItsRows)
{
    server.answer(path, 200, answer);
    open();
    // The container is examined after close(), which takes the rows out but leaves the screen
    // object itself usable.
    TransparentObject& container = screen->itemContainer();
    close();
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(container.numChildren(), 0u);
}

}  // namespace
