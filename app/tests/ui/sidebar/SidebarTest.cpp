// The sidebar's rows: dividers and their labels, stacking and the spacer, icons, badges by
// shown name, the slide, and the tap-versus-scroll rule.
#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/Stage.h"
#include "ui/sidebar/ShellFixture.h"
#include "ui/sidebar/Sidebar.h"
#include "ui/sidebar/SidebarDivider.h"
#include "ui/sidebar/SidebarItem.h"

#include <cmath>

namespace {

using testsupport::ToolkitStage;

class SidebarTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        sidebar = ToolkitStage::create<Sidebar>("Sidebar");
        // The horizontal scale is copied after the height has been set, so that the width follows
        // in proportion. In the other order it would copy the scale from before the change.
        sidebar->setHeight(Globals::screenHeight);
        sidebar->setScaleX(sidebar->scaleY());
        shell->stage().addChildAt(sidebar, 0);
        sidebar->onItemSelected([this](SidebarEvent& e) { chosen.push_back(e.vars->id); });
    }

    // Opens from the menu button and lets it slide in.
    void open()
    {
        // toggle() works both ways, so this needs a closed sidebar; on an open one it would close
        // it.
        sidebar->toggle();
        shell->frames(40);
    }
    platform::Element& row(std::size_t i) const { return *sidebar->sidebarItemContainer().childAt(i); }
    // The index counts every row, dividers included. The cast throws std::bad_cast when the row is
    // a divider or the spacer, which fails the test.
    SidebarItem& item(std::size_t i) const { return dynamic_cast<SidebarItem&>(row(i)); }
    // Rows that share a shown name share one entry here, and the later row's label wins. Tests
    // with such rows have to check a single row through item().
    std::map<std::string, std::string> badges() const
    {
        std::map<std::string, std::string> shown;
        for (const auto& r : sidebar->sidebarItemContainer().children())
            if (auto* i = dynamic_cast<SidebarItem*>(r.get()); i && i->badgeVisible())
                shown[i->shownName()] = i->badgeLabel();
        return shown;
    }

    std::shared_ptr<Sidebar> sidebar;
    std::vector<int> chosen;
};

TEST_F(SidebarTest, RegistersItselfAndStartsHiddenOffScreen)
{
    EXPECT_EQ(Globals::sidebar, sidebar.get());
    shell->frames(40);
    // Checks the right edge rather than x, since the sidebar is out of sight only when its whole
    // width is left of the screen; one pixel of tolerance is allowed.
    EXPECT_LE(sidebar->boundsIn(nullptr).x + sidebar->boundsIn(nullptr).width, 1.0);
    open();
    EXPECT_NEAR(sidebar->x(), 0, 1);
    EXPECT_NEAR(sidebar->height(), Globals::screenHeight, 0.5);
}

TEST_F(SidebarTest, RowsStackWithDividersLabelledByPositionAndASpacerBelow)
{
    storeModules({{0, "=modules_divider="},
                  {6, "Payslip"},
                  {0, "=modules_divider="},
                  {1, "News and Updates"},
                  {0, "=modules_divider="},
                  {33, "Log Out"},
                  {0, "=modules_divider="}});
    sidebar->loadModules();
    auto& rows = sidebar->sidebarItemContainer();
    ASSERT_EQ(rows.numChildren(), 8u);
    // Labels go by the order of the dividers, as all four are stored under the same name: the
    // first two have a text, later ones are empty.
    const char* labels[] = {"Crew & Allotee Information", "Connectivity Services", "", ""};
    int divider = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        if (auto* d = dynamic_cast<SidebarDivider*>(&row(i))) {
            EXPECT_EQ(d->label(), labels[divider++]) << i;
        }
        const double expectedY = i == 0 ? 0 : row(i - 1).y() + row(i - 1).height();
        EXPECT_NEAR(row(i).y(), expectedY, 0.01) << i;
        EXPECT_TRUE(row(i).cacheAsBitmap()) << i;
    }
    // Proves that the loop really met four dividers; a row of another type would have skipped the
    // label check unnoticed.
    EXPECT_EQ(divider, 4);
    EXPECT_EQ(item(1).id, 6);
    EXPECT_EQ(item(1).shownName(), "Payslip");
    auto* spacer = dynamic_cast<TransparentObject*>(&row(7));
    ASSERT_NE(spacer, nullptr);
    // The spacer comes after the seven stored rows as the eighth child, three times as high as the
    // last of them.
    EXPECT_NEAR(spacer->height(), 3 * row(6).height(), 0.01);
    EXPECT_NEAR(spacer->y(), row(6).y() + row(6).height(), 0.01);
}

TEST_F(SidebarTest, EmptyListGivesEmptyHolderWithoutSpacer)
{
    storeModules({{1, "News and Updates"}});
    // Loads a filled list first, so that the second load has rows and a spacer to remove.
    sidebar->loadModules();
    Globals::executeSQL("DELETE FROM module_list");
    sidebar->loadModules();
    EXPECT_EQ(sidebar->sidebarItemContainer().numChildren(), 0u);
}

TEST_F(SidebarTest, IconFollowsModuleIdAndUnknownIdsShowTheFirstLook)
{
    const std::pair<int, int> cases[] = {{1, 1},  {21, 1}, {3, 10}, {23, 10}, {13, 3},  {14, 13}, {15, 14}, {8, 11},
                                         {9, 12}, {10, 9}, {11, 8}, {18, 17}, {27, 17}, {30, 18}, {26, 6},  {7, 7},
                                         {19, 7}, {31, 2}, {36, 1}, {12, 1},  {-1, 1},  {5, 1},   {99, 1}};
    for (const auto& [id, look] : cases) {
        // A row built after one with another look still starts from the first.
        storeModules({{18, "Mobile Reload"}, {id, "Module"}});
        sidebar->loadModules();
        EXPECT_EQ(item(1).currentIcon(), look) << "module id " << id;
        // storeModules adds to the table, as the menu button test shows by getting both its
        // modules. Without the delete, item(1) would remain the row of the first case.
        Globals::executeSQL("DELETE FROM module_list");
    }
}

TEST_F(SidebarTest, BadgesGoByShownNameAndClearTogether)
{
    storeModules({{2, "Promotions"}, {22, "Promotions"}, {3, "Messenger"}});
    sidebar->loadModules();
    EXPECT_TRUE(badges().empty());
    sidebar->updateBadge("Promotions", "3 new");
    // Differs in its first letter alone and must match no row, so the label stays "3 new".
    sidebar->updateBadge("promotions", "9 new");
    EXPECT_EQ(badges(), (std::map<std::string, std::string>{{"Promotions", "3 new"}}));
    // Both Promotions rows fall into one entry of badges(), so the second row is checked by
    // itself.
    EXPECT_TRUE(item(1).badgeVisible());
    EXPECT_EQ(item(1).badgeLabel(), "3 new");
    sidebar->updateBadge();
    EXPECT_TRUE(badges().empty());
    EXPECT_EQ(item(0).badgeLabel(), "");
}

TEST_F(SidebarTest, MenuButtonRebuildsRowsEachTimeAndClosesWhenOpen)
{
    storeModules({{1, "News and Updates"}});
    open();
    EXPECT_FALSE(sidebar->hideMe);
    sidebar->updateBadge("News and Updates", "2 new");
    storeModules({{4, "Links"}});
    // This call closes the sidebar and still reads the list again: two modules and the spacer make
    // three children. The badge is gone because it belonged to the replaced row.
    sidebar->toggle();
    EXPECT_TRUE(sidebar->hideMe);
    ASSERT_EQ(sidebar->sidebarItemContainer().numChildren(), 3u);
    EXPECT_EQ(item(1).shownName(), "Links");
    EXPECT_FALSE(item(0).badgeVisible());
}

TEST_F(SidebarTest, PressOnTheHideAreaCloses)
{
    storeModules({{1, "News and Updates"}});
    open();
    const auto hideArea = sidebar->part("btnHide").boundsIn(nullptr);
    // Presses 10 pixels inside the right edge of the hide area, but no further right than x =
    // 1070.
    shell->tap({std::min(hideArea.x + hideArea.width - 10, 1070.0), 1200});
    EXPECT_TRUE(sidebar->hideMe);
    EXPECT_TRUE(chosen.empty());
}

// A release selects a row only within 60 frames and 10 pixels of its press.
TEST_F(SidebarTest, ReleaseSelectsOnlyWhenShortAndStill)
{
    // Both limits are exclusive: 59 frames select and 60 do not, 9.5 pixels select and 10 do not.
    // The negative distances show that moving up counts like moving down.
    const struct {
        int frames;
        double dy;
        bool selects;
    } cases[] = {{0, 0, true},   {59, 0, true},  {0, 9.5, true},  {0, -9.5, true},
                 {60, 0, false}, {0, 10, false}, {0, -10, false}, {80, 30, false}};
    storeModules({{0, "=modules_divider="}, {4, "Links"}, {2, "Promotions"}});
    for (const auto& c : cases) {
        chosen.clear();
        open();
        ASSERT_FALSE(sidebar->hideMe);
        // Taken after the slide has ended, because the row moves with the sidebar. Index 1 is
        // Links (id 4), below the divider.
        const platform::Point at = ToolkitStage::centreOf(item(1).tapArea());
        shell->press(at);
        shell->frames(c.frames);
        shell->release({at.x, at.y + c.dy});
        EXPECT_EQ(chosen == std::vector<int>{4}, c.selects) << c.frames << " frames, " << c.dy << " px";
        EXPECT_EQ(sidebar->hideMe, c.selects) << c.frames << " frames, " << c.dy << " px";
        EXPECT_FALSE(sidebar->mDown);
        // A selection has closed the sidebar by itself, the other cases leave it open. It must be
        // closed here or the next open() would close it instead.
        if (!sidebar->hideMe) sidebar->toggle(nullptr);
        shell->frames(40);
    }
}

}  // namespace
