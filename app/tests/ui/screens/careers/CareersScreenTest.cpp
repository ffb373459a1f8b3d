// The careers list: text rows from an answer, each one row's height below the one above, drawn
// as cached bitmaps; a tap does nothing.
#include "Globals.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/screens/FeedFixture.h"
#include "ui/screens/careers/CareerItem.h"
#include "ui/screens/careers/CareersScreen.h"

namespace {

class CareersScreenTest : public testsupport::FeedFixture {};

TEST_F(CareersScreenTest, RowsFollowTheAnswerOneRowHeightApart)
{
    constexpr const char* path = "/KDXMobileAPI/api/careers/getall";
    // The three entries get shorter on purpose: the second has no description, and the third has a
    // title alone.
    server.answer(path, 200,
                  answerOf("careers", {
                                          {{"title", "Chief Engineer"},
                                           {"entry_date", "2025-06-03T08:00:00"},
                                           {"description", "Gas  carriers.\n4-month   contracts"},
                                           {"image_url", "images/careers/ce.jpg"}},
                                          {{"title", "Second Officer"}, {"entry_date", "2025-05-30"}},
                                          {{"title", "Messman"}},
                                      }));
    auto& s = openFeed<CareersScreen>();
    ASSERT_EQ(s.items().size(), 3u);
    // The date is the part before the T, so 2025-06-03T08:00:00 shows as 2025-06-03. An entry
    // without a date gives an empty text.
    const char* dates[] = {"2025-06-03", "2025-05-30", ""};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.row(i).txtDate().text(), dates[i]);
        // Looks alternate from 2: the three rows take 2, 1 and 2.
        EXPECT_EQ(s.row(i).currentLook(), i % 2 == 0 ? 2 : 1);
        // The rows share one height, so row 2 lies at twice the height of row 0.
        EXPECT_NEAR(s.row(i).y(), static_cast<double>(i) * s.row(0).height(), 1e-6);
        EXPECT_NEAR(s.row(i).width(), Globals::screenWidth, 0.01);
        EXPECT_TRUE(s.row(i).cacheAsBitmap());
    }
    EXPECT_EQ(s.row(0).txtHeader().text(), "Chief Engineer");
    // Spaces go in pairs and the line break goes without a replacement: two spaces leave none,
    // which joins "Gas" to "carriers.", and three leave one before "contracts".
    EXPECT_EQ(s.row(0).txtContent().text(), "Gascarriers.4-month contracts");
    const auto sent = server.requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::string(path) + "?page_number=0"), sent.end());
    // The first entry does carry an image address, so this checks that the screen ignores it.
    EXPECT_EQ(server.count("/images/"), 0);  // no picture is loaded

    shell->tap(s.row(1));
    EXPECT_TRUE(browser->opened().empty());
    EXPECT_FALSE(dialog->isActive());
}

}  // namespace
