// The wizard's handset step: the contract duration on the soft numpad, the handset grid with its
// search and pictures, pickup or delivery, and what proceeding writes into the form.
#include "platform/Services.h"
#include "platform/display/Bitmap.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/SoftNumpad.h"
#include "ui/screens/subscriptions/HandsetSelector.h"
#include "ui/screens/subscriptions/SubscriptionFormFixture.h"
#include "ui/screens/subscriptions/SubscriptionHandsetForm.h"
#include "ui/screens/subscriptions/SubscriptionHandsetItem.h"

namespace testsupport {

namespace {

using Step = SubscriptionHandsetForm;
namespace Param = ContentApi::Param;

// The server is set and counted by the bare path whatever the query. Counting with a query added,
// such as ?load_plan_id=3, picks out the loads for one duration.
const std::string handsetsPath = "/KDXMobileAPI/api/subscriptions/gethandsets";
// This is the default image of handset() with its backslashes turned round; the two must stay in
// step, or the pictures of the five handsets get no answer.
const std::string picturePath = "/x/none.jpg";

// A one-colour JPEG of w x h pixels.
std::string jpeg(int w, int h)
{
    // The buffer must hold exactly w * h pixels to fit the Image made from it: 8 by 6 takes 48.
    const auto pixels = std::make_shared<const std::vector<std::uint32_t>>(static_cast<std::size_t>(w * h), 0xFF286185);
    const platform::Bytes bytes = platform::services().images->encodeJpeg(platform::Image{w, h, pixels}, 90);
    // The string is built from the whole range because JPEG data can hold zero bytes, where a C
    // string would end.
    return std::string(bytes.begin(), bytes.end());
}

// The arguments go into the XML unescaped, so they must not contain characters such as & or <. In
// the source each doubled backslash stands for one in the answer.
std::string handset(const std::string& id, const std::string& title, const std::string& image = "\\x\\none.jpg")
{
    return "<Handset><id>" + id + "</id><title>" + title + "</title><price>0.00</price><link>https://shop/" + id +
           "</link><image_url>" + image + "</image_url></Handset>";
}
// Three of the titles contain "gal", in different cases and once in the middle ("Pixel Gala"), so
// the search tests cover both the ignored case and a match inside the title.
const std::string fiveHandsets = "<Handsets>" + handset("1", "Galaxy A05") + handset("2", "Redmi 13C") +
                                 handset("3", "GALAXY A15") + handset("4", "realme C67") + handset("5", "Pixel Gala") +
                                 "</Handsets>";

class SubscriptionHandsetFormTest : public SubscriptionFormFixture {
protected:
    void SetUp() override
    {
        SubscriptionFormFixture::SetUp();
        server.answer(handsetsPath, 200, fiveHandsets);
        server.answer(picturePath, 200, jpeg(8, 6));
        // The numpad is not part of the wizard, so the test makes it and puts it on the stage
        // itself, after the base class has set the shell up.
        numpad = ToolkitStage::create<SoftNumpad>("SoftNumpad");
        shell->addScaledToWidth(numpad);
    }
    void TearDown() override
    {
        // The test's own hold on the numpad is let go before the base class takes down the stage
        // it was made for.
        numpad.reset();
        SubscriptionFormFixture::TearDown();
    }
    // This turns straight to the handset step without choosing an allottee, so subscriber_id is
    // still empty in these tests.
    Step& openHandsetStep() { return openStep<Step>(SubscriptionForm::Handset); }
    // A numpad key on the duration field, and the requests it started.
    void key(Step& step, const char* name)
    {
        // The field has to be pressed before each key, because an accepted duration puts the
        // numpad away again.
        press(step.txtContractDuration());
        press(numpad->part(name));
        waitForRequests();
        shell->frames(1);
    }
    std::vector<std::string> titles(const HandsetSelector& selector) const
    {
        std::vector<std::string> out;
        for (const auto& item : selector.items()) out.push_back(item->txtItemName().text());
        return out;
    }
    void typeInto(platform::TextField& field, const std::string& text)
    {
        // Characters go in one by one because the search acts on each typed character; the whole
        // text at once would not show the steps between.
        for (char c : text) field.insertText(std::string(1, c));
    }
    void fillAddress(Step& step, const char* one, const char* city, const char* zip)
    {
        step.addressField("txtAddressOne").setText(one);
        // The second address line is left empty in every case, and no case expects a message about
        // it: it is optional.
        step.addressField("txtAddressTwo").setText("");
        step.addressField("txtCity").setText(city);
        step.addressField("txtZipCode").setText(zip);
    }

    std::shared_ptr<SoftNumpad> numpad;
};

TEST_F(SubscriptionHandsetFormTest, OnlyThreeSixOrNineAreAcceptedAsTheDurationAndEachLoadsItsHandsets)
{
    Step& step = openHandsetStep();
    // The 6 is shown from the start, yet it loads nothing until a key confirms it. The first case
    // below therefore presses 6 again and expects the first load.
    EXPECT_EQ(server.count(handsetsPath), 0) << "nothing loads before a duration key";
    EXPECT_EQ(step.txtContractDuration().text(), "6");
    EXPECT_EQ(form()->field(Param::contract_duration), "6");
    struct Case {
        const char* key;
        const char* shown;
        const char* message;
        int loads;
    };
    // The cases build on each other, and loads is a running total. From the shown 6, key 6 loads
    // once, 4 is refused and 6 comes back, 9 loads again, deleting is refused and 9 comes back,
    // and 3 makes the third load.
    const Case cases[] = {
        {"btn6", "6", "", 1},  // the numpad's 6 after the shown 6: one 6, not 66
        {"btn4", "6", Step::badDuration, 1},
        {"btn9", "9", "", 2},
        {"btnDel", "9", Step::badDuration, 2},
        {"btn3", "3", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        key(step, c.key);
        EXPECT_EQ(step.txtContractDuration().text(), c.shown);
        EXPECT_EQ(form()->field(Param::contract_duration), c.shown);
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(server.count(handsetsPath), c.loads);
        // The numpad stays up exactly when there is a message, so the user can try another key
        // after a refusal.
        EXPECT_EQ(numpad->isActive(), *c.message != '\0') << "put away once a duration is accepted";
        okDialog();
        shell->frames(30);
    }
    // One of the three loads is for 3. The query calls its value load_plan_id, but what it carries
    // is the duration.
    EXPECT_EQ(server.count(handsetsPath + "?load_plan_id=3"), 1);
}

// After an accepted duration the numpad slides out; a key caught on its way must not add to
// the accepted digit unchecked.
TEST_F(SubscriptionHandsetFormTest, AKeyPressedWhileTheNumpadSlidesOutChangesNothing)
{
    Step& step = openHandsetStep();
    for (const char* late : {"btn3", "btnDel"}) {
        SCOPED_TRACE(late);
        key(step, "btn9");
        // The numpad counts as inactive as soon as the duration is accepted, while it is still
        // sliding. press() sends the event straight to the key, so the late press does reach it;
        // taken as input, it would make 93 of the 9 or empty the field.
        ASSERT_FALSE(numpad->isActive());
        press(numpad->part(late));
        EXPECT_EQ(step.txtContractDuration().text(), "9");
        EXPECT_EQ(form()->field(Param::contract_duration), "9");
        // The slide has to finish before the next round calls the numpad up again.
        shell->frames(30);
    }
}

TEST_F(SubscriptionHandsetFormTest, FiveHandsetsStandInThreeColumnsTheOddOnesAbove)
{
    Step& step = openHandsetStep();
    HandsetSelector& selector = step.handsetSelector();
    EXPECT_TRUE(selector.handsetItemNoItem().visible());
    key(step, "btn6");
    const auto& items = selector.items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_FALSE(selector.handsetItemNoItem().visible());
    EXPECT_EQ(selector.txtSearch().text(), HandsetSelector::searchPlaceholder);
    const double h = items[0]->height(), w = items[0]->width();
    // Two rows share the height of the list, and each tile's width follows from its height: a tile
    // designed 80 by 100 and shown 50 high would be 40 wide.
    EXPECT_NEAR(h, selector.handsetListScrollableArea().myHeight / 2, 1e-9);
    EXPECT_NEAR(w / h, items[0]->designWidth() / items[0]->designHeight(), 1e-9) << "width in proportion";
    EXPECT_NEAR(items[4]->width(), w, 1e-9);
    // The tiles fill column by column, two to a column. Item i stands in column i / 2, at y = h
    // for an even index and at 0 for an odd one: item 3 is in column 1 at {w, 0}.
    const std::pair<double, double> at[] = {{0, h}, {0, 0}, {w, h}, {w, 0}, {2 * w, h}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(items[i]->x(), at[i].first, 1e-9);
        EXPECT_NEAR(items[i]->y(), at[i].second, 1e-9);
    }
}

TEST_F(SubscriptionHandsetFormTest, SearchFiltersByTheTextAsItStoodBeforeEachTypedCharacter)
{
    Step& step = openHandsetStep();
    key(step, "btn6");
    HandsetSelector& selector = step.handsetSelector();
    platform::TextField& search = selector.txtSearch();
    // Pressing the field clears the placeholder; left in place, it would become part of the text
    // searched for.
    press(search);
    EXPECT_EQ(search.text(), "");
    const std::vector<std::string> all = {"Galaxy A05", "Redmi 13C", "GALAXY A15", "realme C67", "Pixel Gala"};
    const std::vector<std::string> g = {"Galaxy A05", "GALAXY A15", "Pixel Gala"};
    typeInto(search, "g");
    EXPECT_EQ(titles(selector), all) << "nothing stood before the g";
    // The a filters by the "g" already there, which leaves the three titles with a g in them. Each
    // later character likewise lags by one, so the e filters by "gal" and not by "gale".
    typeInto(search, "a");
    EXPECT_EQ(titles(selector), g);
    typeInto(search, "l");
    EXPECT_EQ(titles(selector), g) << "by ga";
    typeInto(search, "e");
    EXPECT_EQ(titles(selector), g) << "by gal";
    search.backspace();
    search.backspace();
    EXPECT_EQ(titles(selector), g) << "deleting does not filter";

    // Called directly, filter() uses the whole text it is given, without the lag of typing. A text
    // that matches nothing empties the grid and brings back the tile for no items.
    selector.filter("gal");
    EXPECT_EQ(titles(selector), g);
    selector.filter("nokia");
    EXPECT_TRUE(selector.items().empty());
    EXPECT_TRUE(selector.handsetItemNoItem().visible());
}

TEST_F(SubscriptionHandsetFormTest, PicturesComeFromTheBackslashPathAndFitTheirFrame)
{
    // The pictures are served under forward slashes while the handset list names them with
    // backslashes, so they arrive only if the path is converted before it is asked for.
    server.answer("/Uploads/Handsets/wide.jpg", 200, jpeg(400, 300));
    server.answer("/Uploads/Handsets/tall.jpg", 200, jpeg(300, 600));
    server.answer(handsetsPath, 200,
                  "<Handsets>" + handset("1", "Wide", "\\Uploads\\Handsets\\wide.jpg") +
                      handset("2", "Tall", "\\Uploads\\Handsets\\tall.jpg") + "</Handsets>");
    Step& step = openHandsetStep();
    key(step, "btn6");
    const auto& items = step.handsetSelector().items();
    ASSERT_EQ(items.size(), 2u);
    // Each picture has a loading flag of its own, and the bitmap can be looked at only once both
    // flags are down.
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil(
        [&] { return !items[0]->pictureLoading() && !items[1]->pictureLoading(); }));
    EXPECT_EQ(server.count("/Uploads/Handsets/wide.jpg"), 1);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        platform::Symbol& frame = items[i]->imageContainer();
        const auto* picture = dynamic_cast<platform::Bitmap*>(frame.findPart("image"));
        ASSERT_NE(picture, nullptr);
        const platform::Element& mask = frame.part("transparentObject");
        EXPECT_EQ(frame.findPart("loadingIcon"), nullptr);
        EXPECT_EQ(picture->mask(), &mask);
        // If proportions are kept, a frame of 100 by 100 shows the 400 x 300 picture as 100 by 75,
        // with 12.5 free above and below, and the 300 x 600 one as 50 by 100, with 25 free on each
        // side.
        if (i == 0) {  // wider than the tile: the frame's width, centred vertically
            EXPECT_NEAR(picture->width(), mask.width(), 1e-6);
            EXPECT_NEAR(picture->y() + picture->height() / 2, mask.y() + mask.height() / 2, 1e-6);
        } else {  // taller: the frame's height, centred horizontally
            EXPECT_NEAR(picture->height(), mask.height(), 1e-6);
            EXPECT_NEAR(picture->x() + picture->width() / 2, mask.x() + mask.width() / 2, 1e-6);
        }
    }
}

TEST_F(SubscriptionHandsetFormTest, ProceedChecksTheAddressOnlyForDeliveryThenNeedsAHandset)
{
    struct Case {
        const char* name;
        bool delivery;
        const char *one, *city, *zip;
        bool chooseHandset;
        std::string message;
    };
    // The first three cases choose a handset, so only the address can stop them. The pickup case
    // has no address at all and still gets as far as the missing handset, which shows that the
    // address is not checked for it.
    const Case cases[] = {
        {"delivery without address", true, "", "Makati", "1200", true, Step::noAddress},
        {"delivery without city", true, "12 Rizal St", "", "1200", true, Step::noCity},
        {"delivery without zip code", true, "12 Rizal St", "Makati", "", true, Step::noZipCode},
        {"pickup with empty address", false, "", "", "", false, Step::noHandset},
        {"delivery without handset", true, "12 Rizal St", "Makati", "1200", false, Step::noHandset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Step& step = openHandsetStep();
        // The handsets load only after a duration key, so this must come before a tile is tapped.
        key(step, "btn6");
        if (c.delivery) press(step.part("btnDelivery"));
        fillAddress(step, c.one, c.city, c.zip);
        if (c.chooseHandset) shell->tap(*step.handsetSelector().items()[1]);
        press(step.part("btnProceed"));
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(form()->steps().currentLook(), SubscriptionForm::Handset);
        // A refused proceed writes nothing: handset_id is still "0" even where a tile had been
        // chosen.
        EXPECT_EQ(form()->field(Param::handset_id), "0");
        okDialog();
        shell->frames(30);
    }
}

TEST_F(SubscriptionHandsetFormTest, ProceedWritesTheHandsetAndTheDeliveryIntoTheForm)
{
    // Both rounds type the same address, and it is written for pickup as well; only for_delivery
    // tells the two apart.
    for (const bool delivery : {false, true}) {
        SCOPED_TRACE(delivery);
        Step& step = openHandsetStep();
        key(step, "btn9");
        if (delivery) press(step.part("btnDelivery"));
        fillAddress(step, "12 Rizal St", "Makati", "1200");
        HandsetSelector& selector = step.handsetSelector();
        // The third handset is tapped first and the second after it, so only id 2 may be left as
        // the choice.
        shell->tap(*selector.items()[2]);
        shell->tap(*selector.items()[1]);
        EXPECT_EQ(selector.getHandsetSelected(), "2") << "one handset at a time";
        press(step.part("btnProceed"));
        EXPECT_FALSE(dialog->isActive());
        // The first six fields, control_id to fund_source_id, belong to step 1. Index 6 is
        // for_delivery, where the fields written here begin, so a field added before it would
        // shift this range.
        const SubscriptionForm::Fields tail(form()->formDetails().begin() + 6, form()->formDetails().end());
        const SubscriptionForm::Fields expected = {
            {"for_delivery", delivery ? "true" : "false"},
            {"contact_person", ""},
            {"contact_number", ""},
            {"address_line_1", "12 Rizal St"},
            {"address_line_2", ""},
            {"city", "Makati"},
            {"zip_code", "1200"},
            {"handset_id", "2"},
            {"contract_duration", "9"},
        };
        EXPECT_EQ(tail, expected);
    }
}

TEST_F(SubscriptionHandsetFormTest, TheAddressPanelUnfoldsForDeliveryAndTheButtonsFollowItsEdge)
{
    Step& step = openHandsetStep();
    platform::Element& panel = step.shippingAddress();
    platform::Element& proceed = step.part("btnProceed");
    EXPECT_EQ(step.part<platform::Symbol>("rdoPickup").currentLook(), Step::On);
    EXPECT_EQ(panel.alpha(), 0);
    // The gap is taken while the panel is folded and has no height. With the panel at 100 and the
    // button at 120 it is 20, and once the panel is 200 high the button belongs at 320.
    const double gap = proceed.y() - panel.y();

    press(step.part("btnDelivery"));
    EXPECT_FALSE(step.pickup());
    EXPECT_EQ(step.part<platform::Symbol>("rdoDelivery").currentLook(), Step::On);
    EXPECT_EQ(step.part<platform::Symbol>("rdoPickup").currentLook(), Step::Off);
    // press() has already run one frame, so this is the value after the first step of growth and
    // not the starting value.
    EXPECT_NEAR(panel.alpha(), 0.14, 1e-9) << "from 0.1, one frame of growth";
    shell->frames(10);
    // The comparison is exact, so the growth has to stop at 1 and not overshoot.
    EXPECT_EQ(panel.alpha(), 1);
    EXPECT_EQ(panel.scaleY(), 1);
    EXPECT_NEAR(proceed.y(), panel.y() + panel.height() + gap, 1e-9);
    EXPECT_NEAR(step.part("btnCancel").y(), proceed.y(), 1e-9);

    press(step.part("btnPickup"));
    EXPECT_TRUE(step.pickup());
    shell->frames(10);
    EXPECT_EQ(panel.alpha(), 0);
    EXPECT_EQ(panel.scaleY(), 0);
    // Folding back has to return the button to where it was measured at the start; an error left
    // over from unfolding would show here.
    EXPECT_NEAR(proceed.y(), panel.y() + gap, 1e-9);
}

TEST_F(SubscriptionHandsetFormTest, CancelAnsweredYesClosesTheWizard)
{
    Step& step = openHandsetStep();
    press(step.part("btnCancel"));
    EXPECT_EQ(dialogMessage(), Step::cancelQuestion);
    // Cancel only asks; the yes closes the whole wizard, not just the handset step.
    answerYes();
    EXPECT_EQ(form(), nullptr);
}

}  // namespace

}  // namespace testsupport
