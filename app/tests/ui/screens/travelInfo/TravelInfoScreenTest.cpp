// The travel info's rows from a list answer: children 4, 1, 2, 3, 0, one a line, and an entry
// short of children keeping its lines in place.
#include "Globals.h"
#include "platform/display/TextField.h"
#include "ui/screens/RecordScreenFixture.h"
#include "ui/screens/travelInfo/TravelInfoScreen.h"

namespace {

class TravelInfoScreenTest : public testsupport::RecordScreenFixture {};

TEST_F(TravelInfoScreenTest, RowsShowChildrenFourOneTwoThreeZero)
{
    const auto& records = TravelInfoScreen::travelRecords;
    server.answer(path(records.summaryPath), 200,
                  "<Info><a>2025-06-26</a><b>MNL</b><c>SIN</c><d>Agent</d><e>x</e></Info>");
    server.answer(path(records.listPath), 200,
                  "<List><Leg><c0>0</c0><c1>1</c1><c2>2</c2><c3>3</c3><c4>4</c4></Leg>"
                  "<Leg><c0>Ticketed</c0><c1>PR 501</c1></Leg></List>");
    auto screen = open(TravelInfoScreen::make());
    EXPECT_EQ(screen->summaryText().text(), "2025-06-26\nMNL\nSIN\nAgent");
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(screen->items()[0]->part<platform::TextField>("txtInfo").text(), "4\n1\n2\n3\n0");
    EXPECT_EQ(screen->items()[1]->part<platform::TextField>("txtInfo").text(), "\nPR 501\n\n\nTicketed");
    EXPECT_DOUBLE_EQ(screen->items()[1]->y(), screen->items()[0]->height());
}

}  // namespace
