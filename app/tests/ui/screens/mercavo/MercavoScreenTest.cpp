// The shopping catalogue: the grid built per category, the tabs, the tap-versus-drag rules of
// tabs and tiles, the browser, and a server that cannot be reached.
#include "Globals.h"
#include "platform/display/TextField.h"
#include "platform/testing/RecordingBrowser.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/mercavo/MercavoItem.h"
#include "ui/screens/mercavo/MercavoScreen.h"
#include "ui/screens/mercavo/MercavoTabItem.h"
#include "ui/sidebar/ShellFixture.h"

#include <algorithm>

namespace {

const std::string mercavoPath = "/KDXMobileAPI/api/mercavo/getall";

// The fields are plain text, the price included, because a tile shows the price exactly as the
// server wrote it.
struct Product {
    std::string description, price, link, image_url;
};

// The values go into the XML without escaping, so products must not contain characters such as a
// bare ampersand or a less-than sign. An empty list gives a valid answer without products, which
// is the case for the "no item" notice.
std::string answerWith(const std::vector<Product>& products)
{
    std::string xml = "<response><mercavo>";
    for (const Product& p : products)
        xml += "<product><description>" + p.description + "</description><price>" + p.price + "</price><link>" +
               p.link + "</link><image_url>" + p.image_url + "</image_url></product>";
    return xml + "</mercavo></response>";
}

// Opens the screen directly on the stage, without a main container. The answer has to be scripted
// before open(), because adding the screen is what starts the loading of the first category.
class MercavoScreenTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set before open(), which places the screen below the bar. A bar of 146 leaves 2340 - 146
        // = 2194 for the window.
        Globals::topBarHeight = 146;
        Globals::windowHeight = 2340 - 146;
    }
    void TearDown() override
    {
        // The screen may never have been opened, or the test may have removed it already, hence
        // both checks. It leaves the stage before the base is torn down.
        if (screen && screen->parent()) screen->parent()->removeChild(screen.get());
        ShellFixture::TearDown();
    }
    void open()
    {
        screen = MercavoScreen::make();
        screen->setY(Globals::topBarHeight);
        shell->stage().addChildAt(screen, 0);
        settle();
    }
    // Until the request and the tiles' pictures are done: both go to the one scripted server.
    void settle() const
    {
        // The order matters: the tiles exist only once the catalogue has been answered, and only
        // then can their pictures be waited for. With no tiles the condition is true at once, so
        // an empty grid does not hang.
        waitForRequests();
        platform::testing::TestEventLoop::waitUntil([this] {
            return std::none_of(screen->items().begin(), screen->items().end(),
                                [](const auto& item) { return item->pictureLoading(); });
        });
    }
    void openWith(const std::vector<Product>& products)
    {
        server.answer(mercavoPath, 200, answerWith(products));
        open();
    }
    // The checked access throws for a missing tile, so a grid that came out too short fails the
    // test instead of reading past the end.
    MercavoItem& tile(std::size_t i) const { return *screen->items().at(i); }
    // A press at a tile's centre, a move by (dx, dy) and the release there.
    void dragBy(const platform::Element& e, double dx, double dy)
    {
        const platform::Point at = testsupport::ToolkitStage::centreOf(e);
        shell->press(at);
        shell->move({at.x + dx, at.y + dy});
        shell->release({at.x + dx, at.y + dy});
    }

    std::shared_ptr<MercavoScreen> screen;
};

// The prices are deliberately uneven, with a thousands comma, one decimal and a space, to show
// that they are not reformatted. Only the first product names a picture.
const std::vector<Product> threeProducts = {
    {"Quick-dry crew polo shirt", "899.00", "https://shop.example/p/1", "\\images\\mercavo\\one.jpg"},
    {"Deck work gloves", "1,450.5", "http://shop.example/p/2", ""},
    {"Rain jacket", "2 300", "https://shop.example/p/3", ""},
};

TEST_F(MercavoScreenTest, ThreeProductsFillOneLineAndStartTheNextAtTheLeft)
{
    openWith(threeProducts);
    ASSERT_EQ(screen->items().size(), 3u);
    const double h = tile(0).height();
    const double right = screen->mercavoItemContainer().part("dimensions").width() - tile(1).width() - 25;
    // Two columns: the left starts at 25 and the right ends 25 before the container's edge. The
    // first line is at 50 and the next comes a tile height plus 50 lower, so a height of 200 would
    // put the third tile at 300.
    const double expected[][2] = {{25, 50}, {right, 50}, {25, 50 + h + 50}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(tile(i).x(), expected[i][0], 1e-9);
        EXPECT_NEAR(tile(i).y(), expected[i][1], 1e-9);
        EXPECT_EQ(tile(i).txtItemName().text(), threeProducts[i].description);
        EXPECT_EQ(tile(i).txtItemPrice().text(), "P " + threeProducts[i].price);  // as it came
        EXPECT_EQ(tile(i).myURL(), threeProducts[i].link);
    }
    EXPECT_GT(right, tile(0).x() + tile(0).width());
    EXPECT_NEAR(screen->mercavoItemContainer().part("dimensions").height(), 50 + h + 50, 1e-9);
    EXPECT_FALSE(screen->mercavoNoItem().visible());
    // The content is laid out 415 units wide and scaled to the screen, equally in both directions
    // so that nothing is distorted. A screen width of 830 would give a factor of 2.
    EXPECT_NEAR(screen->mercavoItemContainer().scaleX(), Globals::screenWidth / 415, 1e-9);
    EXPECT_NEAR(screen->mercavoItemContainer().scaleY(), Globals::screenWidth / 415, 1e-9);
    EXPECT_NEAR(screen->tabSelector().scaleX(), Globals::screenWidth / 415, 1e-9);
    EXPECT_EQ(screen->listArea().target(), &screen->mercavoItemContainer());
}

TEST_F(MercavoScreenTest, TabsComeInOrderSideBySideAndTheFirstIsSelectedAndLoaded)
{
    openWith({});
    ASSERT_EQ(screen->tabs().size(), MercavoScreen::categories.size());
    // Adds up the widths so far, so that each tab must begin exactly where the one before it ends.
    double x = 0;
    for (std::size_t i = 0; i < screen->tabs().size(); ++i) {
        const MercavoTabItem& tab = *screen->tabs()[i];
        SCOPED_TRACE(tab.name());
        EXPECT_EQ(tab.name(), MercavoScreen::categories[i]);
        EXPECT_NEAR(tab.x(), x, 1e-9);
        // The body must hold the name with the same margin on both sides: a name 60 wide at x 10
        // needs at least 80. The tiny addition only allows for rounding.
        EXPECT_GE(tab.tabBody().width() + 1e-9, tab.txtTabName().width() + 2 * tab.txtTabName().x());
        EXPECT_EQ(tab.tabBody().currentLook(), i == 0 ? MercavoTabItem::selectedLook : MercavoTabItem::normalLook);
        x += tab.width();
    }
    // Compares the whole request list, so a second tab loading in advance would fail here as well.
    EXPECT_EQ(server.requests(), std::vector<std::string>{mercavoPath + "?category=FASHION"});
    EXPECT_TRUE(screen->mercavoNoItem().visible());  // an answer without products
}

TEST_F(MercavoScreenTest, LoadingTextsFollowTheCategoryInTitleCase)
{
    // A capital follows a space but not a hyphen, so "E-LOAD" becomes "E-load", and the ampersand
    // is kept as it is.
    const std::pair<const char*, const char*> cases[] = {{"HOME & LIVING", "Loading Home & Living"},
                                                         {"E-LOAD", "Loading E-load"},
                                                         {"HEALTH & BEAUTY", "Loading Health & Beauty"},
                                                         {"FASHION", "Loading Fashion"}};
    for (const auto& [category, text] : cases) EXPECT_EQ(MercavoScreen::loadingText(category), text);
}

TEST_F(MercavoScreenTest, PictureAddressDropsThePieceBeforeTheFirstBackslash)
{
    // Everything up to and including the first backslash goes, and the remaining backslashes
    // become slashes. A name without a backslash leaves nothing, so the result is the bare base
    // address.
    const std::pair<const char*, const char*> cases[] = {
        {"\\images\\mercavo\\one.jpg", "images/mercavo/one.jpg"},
        {"uploads\\two.jpg", "two.jpg"},
        {"three.jpg", ""},
        {"", ""},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(MercavoItem::pictureAddress(url), Globals::CMSAPIURL + path) << url;
}

TEST_F(MercavoScreenTest, ATappedTabReplacesTheGridAndAHorizontalDragSelectsNothing)
{
    openWith(threeProducts);
    const MercavoTabItem& home = *screen->tabs()[2];
    // A sideways move of 50 is already a drag and sends no request, while the move of 10 below
    // still counts as a tap.
    dragBy(home, 50, 0);
    EXPECT_EQ(server.count(mercavoPath), 1);
    dragBy(home, 10, 40);  // vertical movement does not matter
    settle();
    EXPECT_EQ(server.count(mercavoPath + "?category=HOME%20%26%20LIVING"), 1);
    EXPECT_EQ(home.tabBody().currentLook(), MercavoTabItem::selectedLook);
    EXPECT_EQ(screen->tabs()[0]->tabBody().currentLook(), MercavoTabItem::normalLook);
    EXPECT_EQ(screen->items().size(), 3u);                        // replaced, not added to
    EXPECT_EQ(screen->mercavoItemContainer().numChildren(), 4u);  // the three tiles and the extent
}

TEST_F(MercavoScreenTest, ATileOpensItsPageOnlyForATapAndOnlyForAWebAddress)
{
    std::vector<Product> products = threeProducts;
    products[1].link = "javascript:alert(1)";
    openWith(products);
    dragBy(tile(0), 0, 50);
    dragBy(tile(0), 50, 0);
    EXPECT_TRUE(browser->opened().empty());
    // The limit applies to each direction separately: 49 and -49 together are a distance of about
    // 69, yet the tile opens, while 50 along a single axis did not.
    dragBy(tile(0), 49, -49);
    EXPECT_EQ(browser->opened(), std::vector<std::string>{products[0].link});
    // The tap does pass the address on, and it is the browser that turns it down, so it appears
    // among the refused ones and the opened list stays at one.
    shell->tap(tile(1));
    EXPECT_EQ(browser->refused(), std::vector<std::string>{products[1].link});
    EXPECT_EQ(browser->opened().size(), 1u);
}

TEST_F(MercavoScreenTest, WithTheServerUnreachableEveryTabShowsAnEmptyGridAndNoMessage)
{
    server.answer(mercavoPath, 500, "error");
    open();
    for (const char* category : MercavoScreen::categories) {
        screen->selectTab(category);
        settle();
        EXPECT_TRUE(screen->items().empty());
        // The notice belongs to an answer without products. A failed request leaves it hidden, so
        // the two situations look different to the user.
        EXPECT_FALSE(screen->mercavoNoItem().visible());
        EXPECT_FALSE(dialog->isActive());
    }
}

TEST_F(MercavoScreenTest, LeavingClearsTabsAndTilesWithTheirHandlers)
{
    openWith(threeProducts);
    // These shared pointers keep one tile and one tab alive after the screen has dropped its
    // lists, so that their listeners can still be asked about.
    const auto first = screen->items().front();
    const auto tab = screen->tabs().front();
    screen->parent()->removeChild(screen.get());
    EXPECT_TRUE(screen->items().empty());
    EXPECT_TRUE(screen->tabs().empty());
    EXPECT_FALSE(first->hasListener(platform::EventType::Release));
    EXPECT_FALSE(tab->hasListener(platform::EventType::Release));
}

}  // namespace
