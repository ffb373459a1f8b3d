// The document checklist's rows from a list answer: the children it shows by position, "N/A"
// for an empty expiry, short documents, alternating looks and rows stacked by their heights.
#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/TextField.h"
#include "ui/screens/RecordScreenFixture.h"
#include "ui/screens/documentChecklist/DocumentChecklistScreen.h"

#include <string>

namespace {

class DocumentChecklistScreenTest : public testsupport::RecordScreenFixture {};

TEST_F(DocumentChecklistScreenTest, RowsShowChildrenOneZeroThreeFourStackedWithAlternatingLooks)
{
    const auto& records = DocumentChecklistScreen::documentRecords;
    // A single value fills the first of the panel's seven lines. The six missing ones stay as
    // empty lines, hence the six line breaks expected below.
    server.answer(path(records.summaryPath), 200, "<Info><Name>JUAN</Name></Info>");
    // The element names are made up, which shows that position alone decides what is displayed.
    // The second document has an empty expiry, and the third ends after two children.
    server.answer(path(records.listPath), 200,
                  "<List><Doc><c0>Travel</c0><c1>Passport</c1><c2>P123</c2><c3>2029-03-14</c3><c4>Valid</c4></Doc>"
                  "<Doc><c0>Medical</c0><c1>Yellow Fever</c1><c2>YF-1</c2><c3/><c4>Submit a copy</c4></Doc>"
                  "<Doc><c0>Visa</c0><c1>US C1/D</c1></Doc></List>");
    auto screen = open(DocumentChecklistScreen::make());
    EXPECT_EQ(screen->summaryText().text(), "JUAN\n\n\n\n\n\n");

    // In the third row both the expiry and the status are missing: the expiry turns into "N/A",
    // while the status is left empty after the last line break.
    const char* rows[] = {"Passport\nTravel\n2029-03-14\nValid", "Yellow Fever\nMedical\nN/A\nSubmit a copy",
                          "US C1/D\nVisa\nN/A\n"};
    ASSERT_EQ(screen->items().size(), std::size(rows));
    double y = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto& row = *screen->items()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.part<platform::TextField>("txtInfo").text(), rows[i]);
        EXPECT_EQ(row.currentLook(), i % 2 == 0 ? 2 : 1);  // the first row takes look 2
        EXPECT_DOUBLE_EQ(row.y(), y);
        EXPECT_DOUBLE_EQ(row.scaleX(), Globals::screenWidth / row.designWidth());
        EXPECT_DOUBLE_EQ(row.scaleY(), row.scaleX());
        EXPECT_TRUE(row.cacheAsBitmap());
        // Adding up real heights keeps the check right when rows differ in height.
        y += row.height();
    }
    // The rows are scaled one by one, so a scale on their holder would enlarge them twice.
    EXPECT_DOUBLE_EQ(screen->rowHolder().scaleX(), 1);
}

}  // namespace
