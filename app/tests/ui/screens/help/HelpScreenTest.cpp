// The help screen: topics from the stored answer and then the fresh one, their folding, the
// notice when the server cannot be reached, and the PIN change through the screen's own prompt.
#include "Globals.h"
#include "Settings.h"
#include "TransparentObject.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/PinValidator.h"
#include "ui/screens/help/HelpItem.h"
#include "ui/screens/help/HelpScreen.h"
#include "ui/sidebar/ShellFixture.h"

#include <algorithm>

namespace {

const std::string helpPath = "/KDXMobileAPI/API/help/getAll";
const std::string validatePath = "/QuorlinVRDSWebAPI/API/MobileApp/GetValidatePIN";
const std::string updatePath = "/QuorlinVRDSWebAPI/API/MobileApp/UpdatePIN";

// Titles and bodies go into the XML as they are, so test topics must not contain characters such
// as < or &.
std::string answerWith(const std::vector<std::pair<std::string, std::string>>& topics)
{
    std::string xml = "<response><Help>";
    for (const auto& [title, body] : topics)
        xml += "<topic><title>" + title + "</title><entry_date>2025-01-10T00:00:00</entry_date><body>" + body +
               "</body><image_url></image_url></topic>";
    return xml + "</Help></response>";
}

// Opening does not wait for the answer, so a test can look at the stored topics first and calls
// waitForRequests itself.
class HelpScreenTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Globals::topBarHeight = 146;
        // The bar takes 146 of the 2340 pixels, which leaves a window of 2194.
        Globals::windowHeight = 2340 - 146;
        Globals::smsNumber = "09181112233";
    }
    void TearDown() override
    {
        // The screen has to leave the stage while the shell still stands, so it goes before the
        // base fixture is torn down.
        close();
        ShellFixture::TearDown();
    }
    void open()
    {
        screen = HelpScreen::make();
        screen->setY(Globals::topBarHeight);
        shell->stage().addChildAt(screen, 0);
    }
    void close()
    {
        // A test may already have closed its screen, so closing a second time, as TearDown then
        // does, must do nothing.
        if (screen && screen->parent()) screen->parent()->removeChild(screen.get());
    }
    HelpItem& row(std::size_t i) const { return *screen->items().at(i); }
    // Folding squeezes the text's vertical scale from 1 to 0. A row still on its way is neither
    // shut nor open, so tests run enough frames for it to come to rest before asking.
    bool shut(std::size_t i) const { return row(i).txtContent().scaleY() == 0; }
    bool open(std::size_t i) const { return row(i).txtContent().scaleY() == 1; }

    std::shared_ptr<HelpScreen> screen;
};

const std::vector<std::pair<std::string, std::string>> topics = {
    {"I did not receive the SMS code", "Wait one minute, then tap Resend.\nCheck the SIM."},
    {"How do I change my PIN?", "Tap the card above."},
    {"My PIN is locked", "Try again later."},
};

TEST_F(HelpScreenTest, StoredTopicsShowAtOnceAndAreReplacedByTheFreshAnswer)
{
    // The copy must be in place before the screen opens, because it is read at once and not after
    // the answer.
    Globals::saveFile(HelpScreen::cacheEntry, answerWith({{"Stored topic", "Old"}}));
    server.answer(helpPath, 200, answerWith(topics));
    open();
    ASSERT_EQ(screen->items().size(), 1u);  // before the answer has come
    EXPECT_EQ(row(0).txtHeader().text(), "Stored topic");
    waitForRequests();
    ASSERT_EQ(screen->items().size(), 3u);
    EXPECT_EQ(screen->helpItemContainer().numChildren(), 4u);  // the button and three rows
    EXPECT_EQ(row(0).txtContent().text(), topics[0].second);   // line break kept
    EXPECT_EQ(row(0).currentLook(), 2);
    EXPECT_EQ(row(1).currentLook(), 1);
    // The fresh answer also takes the place of the stored one for the next visit.
    EXPECT_NE(Globals::readFile(HelpScreen::cacheEntry).find("My PIN is locked"), std::string::npos);
    const auto sent = server.requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), helpPath + "?page_number=0"), sent.end());
    EXPECT_FALSE(screen->noDataError().visible());
    shell->frames(13);  // the rows have folded shut and rest
    // The first row starts right below the PIN button, and each following one below the current
    // height of the row before it.
    double y = screen->updatepin().y() + screen->updatepin().height();
    for (const auto& item : screen->items()) {
        EXPECT_NEAR(item->y(), y, 1e-9);
        y += item->height();
    }
}

TEST_F(HelpScreenTest, AFailedRequestShowsTheNoticeAndKeepsTheStoredTopics)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        // The second round overwrites the entry with an empty text, so the topic from the first
        // round cannot show up again.
        Globals::saveFile(HelpScreen::cacheEntry, stored ? answerWith({{"Stored topic", "Old"}}) : "");
        // A status of 200 with a page that does not read counts as a failure, just like a 500.
        for (const auto& [status, body] : {std::pair{500, "error"}, std::pair{200, "<html>Bad gateway"}}) {
            server.answer(helpPath, status, body);
            open();
            waitForRequests();
            EXPECT_EQ(screen->items().size(), stored ? 1u : 0u);
            EXPECT_TRUE(screen->noDataError().visible());
            EXPECT_FALSE(dialog->isActive());
            close();
        }
    }
}

TEST_F(HelpScreenTest, RowsFoldShutOnTheirOwnAndATapOpensOneFoldingTheOther)
{
    server.answer(helpPath, 200, answerWith(topics));
    open();
    waitForRequests();
    // After 11 frames the text is nearly folded but still has some height; the twelfth frame shuts
    // it. Changing the length of the fold means changing these counts and the waits in the other
    // tests.
    shell->frames(11);
    EXPECT_GT(row(0).txtContent().scaleY(), 0);
    EXPECT_LE(row(0).txtContent().scaleY(), HelpItem::unfoldStart);
    shell->frames(1);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(shut(i)) << i;
    // Taken while the row is shut, as the base for measuring how much it grows.
    const double shutHeight = row(0).height();

    shell->tap(row(0));
    shell->frames(14);
    EXPECT_TRUE(open(0));
    // The row must grow by more than half the text's height, which leaves room for spacing without
    // fixing an exact figure.
    EXPECT_GT(row(0).height(), shutHeight + row(0).txtContent().height() * 0.5);
    EXPECT_TRUE(row(0).cacheAsBitmap());

    shell->tap(row(1));
    shell->frames(14);
    EXPECT_TRUE(shut(0));
    EXPECT_TRUE(open(1));
    EXPECT_TRUE(shut(2));

    shell->tap(row(1));  // the open topic folds
    shell->frames(14);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(shut(i)) << i;
}

TEST_F(HelpScreenTest, AFingerThatMoved50PixelsOpensNothing)
{
    server.answer(helpPath, 200, answerWith(topics));
    open();
    waitForRequests();
    // Twelve frames let the rows fold first, so the press lands on a row at rest.
    shell->frames(12);
    const platform::Point at = testsupport::ToolkitStage::centreOf(row(0));
    shell->press(at);
    shell->move({at.x, at.y + 50});
    shell->release({at.x, at.y + 50});
    // The finger comes up 50 pixels lower, possibly over the next row, so that one is checked as
    // well.
    EXPECT_FALSE(row(0).showMe);
    EXPECT_FALSE(row(1).showMe);
}

// The PIN change: the current PIN, then a new one through UpdatePIN, on the screen's own prompt.
TEST_F(HelpScreenTest, ThePinChangeAsksForTheCurrentPinThenTheNewOne)
{
    // Remembered before the screen exists, to show that opening and closing it leaves the shared
    // prompt in place.
    PinValidator* const shared = Globals::pinValidator;
    server.answer(helpPath, 200, answerWith(topics));
    server.answer(validatePath, 200, "<GetValidatePIN><response>true</response></GetValidatePIN>");
    server.answer(updatePath, 200, "<UpdatePIN><response>true</response></UpdatePIN>");
    open();
    waitForRequests();
    PinValidator& prompt = screen->pinValidator();
    EXPECT_NE(&prompt, shared);
    EXPECT_EQ(Globals::pinValidator, shared);
    EXPECT_FALSE(prompt.visible());
    EXPECT_NEAR(prompt.width(), Globals::screenWidth, 0.5);

    shell->tap(screen->updatepin());
    ASSERT_TRUE(prompt.visible());
    EXPECT_EQ(prompt.label().text(), HelpScreen::currentPinText);
    prompt.field().setText("2580");
    prompt.confirm();
    // The current PIN goes to the server for checking. Only its answer moves the prompt on to the
    // new PIN, so the label is read after the wait.
    waitForRequests();
    ASSERT_TRUE(prompt.visible());
    EXPECT_EQ(prompt.label().text(), PinValidator::changeModeText);
    prompt.field().setText("4826");
    prompt.confirm();
    waitForRequests();
    EXPECT_FALSE(prompt.visible());
    EXPECT_EQ(server.count(updatePath), 1);
    // The last request sent is the update, and it must carry the new PIN.
    EXPECT_NE(server.requests().back().find("4826"), std::string::npos);

    // Closing takes the screen off the stage, but the fixture still holds it, so the prompt can
    // still be asked for its parent.
    close();
    EXPECT_EQ(prompt.parent(), nullptr);
    EXPECT_EQ(Globals::pinValidator, shared);
}

TEST_F(HelpScreenTest, TheFactoryPinLeadsThroughTwoNewPinEntries)
{
    // The topics play no part here, so the help answer is an empty list.
    server.answer(helpPath, 200, answerWith({}));
    server.answer(validatePath, 200, "<GetValidatePIN><response>true</response></GetValidatePIN>");
    server.answer(updatePath, 200, "<UpdatePIN><response>true</response></UpdatePIN>");
    open();
    waitForRequests();
    PinValidator& prompt = screen->pinValidator();
    screen->changePin();
    // Entering the factory PIN as the current one makes the prompt ask for a new PIN twice, where
    // any ordinary PIN above needed one entry.
    prompt.field().setText(Settings::factoryDefaultPin());
    prompt.confirm();
    waitForRequests();
    // Both entries are sent to the server under the same label, which is why two updates are
    // counted at the end.
    for (const char* pin : {"1357", "2468"}) {
        ASSERT_TRUE(prompt.visible()) << pin;
        EXPECT_EQ(prompt.label().text(), PinValidator::changeModeText);
        prompt.field().setText(pin);
        prompt.confirm();
        waitForRequests();
        // A dialog that came up with the answer is put away so the next entry starts without it.
        if (dialog->isActive()) dialog->setVisible(false);
    }
    EXPECT_FALSE(prompt.visible());
    EXPECT_EQ(server.count(updatePath), 2);
}

}  // namespace
