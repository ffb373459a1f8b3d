// The on-screen keyboard on a stage: shown while an input has the focus (whoever gives it),
// its height reported, its keys typing into the field, its presses kept from the app.
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/keyboard/KeyboardOverlay.h"
#include "platform/qt/StageKeyboard.h"
#include "platform/testing/TestEventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::EventType;
using platform::KeyCap;
using platform::Point;
using Kind = KeyCap::Kind;

// The overlay and the service are both built on the same stage and are not handed to each other:
// the service changes the focus, and the overlay comes up or goes down with it. The tests watch
// the result through the reported heights, the field's events and the presses that reach the
// stage.
class KeyboardOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::TestEventLoop::processEvents();  // text fields need the application
        field->setType(platform::TextField::Type::Input);
        field->setPosition(20, 100);
        field->setWidth(1000);
        field->setHeight(120);
        stage->addChild(field);
        for (auto type :
             {EventType::TextChange, EventType::KeyRelease, EventType::KeyboardActivate, EventType::KeyboardDeactivate})
            field->on(type, [this, type](platform::Event& e) {
                if (e.target == field.get()) fieldEvents.push_back(type);
            });
        // A press that gets through to the app bubbles up to the stage, so these counters show
        // whether the keyboard kept it.
        stage->on(EventType::Press, [this](platform::Event&) { ++stagePresses; });
        stage->on(EventType::Release, [this](platform::Event&) { ++stageReleases; });
    }

    // Searches the current page only. An empty text matches the first key of that kind, which
    // suits kinds with a single key such as Shift or Space.
    Point centreOf(Kind kind, const std::string& text = "")
    {
        for (const KeyCap& k : overlay.board().keys())
            if (k.kind == kind && (text.empty() || k.text == text)) return k.centre();
        throw std::runtime_error("no key " + text);
    }
    void click(Point p)
    {
        overlay.injectPress(p);
        overlay.injectRelease(p);
    }
    int count(EventType type) const
    {
        return static_cast<int>(std::count(fieldEvents.begin(), fieldEvents.end(), type));
    }

    std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(1080, 2340);
    std::shared_ptr<platform::TextField> field = std::make_shared<platform::TextField>();
    std::vector<double> heights;
    // Members are built in the order declared: the overlay needs the stage, and its callback
    // writes to heights, so both must come before it.
    platform::KeyboardOverlay overlay{*stage, [this](double h) { heights.push_back(h); }};
    platform::StageKeyboard service{*stage};
    std::vector<EventType> fieldEvents;
    int stagePresses = 0, stageReleases = 0;
};

TEST_F(KeyboardOverlayTest, TheServiceBringsItUpWithItsHeightAndClosingTakesItDownToZero)
{
    EXPECT_FALSE(overlay.shown());
    service.request(*field);
    EXPECT_TRUE(overlay.shown());
    service.request(*field);  // asked again while up: nothing new
    // Comparing the whole list proves that the height was reported exactly once, although the
    // field was requested twice.
    EXPECT_EQ(heights, std::vector<double>{overlay.board().height()});
    EXPECT_GT(heights.back(), 0);
    service.close();
    EXPECT_FALSE(overlay.shown());
    EXPECT_EQ(heights.back(), 0);
    EXPECT_EQ(count(EventType::KeyboardActivate), 1);
    EXPECT_EQ(count(EventType::KeyboardDeactivate), 1);
}

TEST_F(KeyboardOverlayTest, ThePhysicalFingerOnAFieldBringsItUpAndThePressStillReachesTheApp)
{
    // The point lies inside the field, which spans 20 to 1020 across and 100 to 220 down. No
    // service call is made: the focus given by the press is enough to raise the board.
    overlay.injectPress({500, 150});
    overlay.injectRelease({500, 150});
    EXPECT_EQ(stage->focus(), field.get());
    EXPECT_TRUE(overlay.shown());
    EXPECT_EQ(stagePresses, 1);
}

TEST_F(KeyboardOverlayTest, KeysTypeIntoTheFocusedFieldAndNeverReachTheApp)
{
    service.request(*field);
    // Shift holds for one letter, so the same "h" key types "H" and the "i" after it stays small.
    // The key is still looked up as "h", since its text does not change with Shift.
    click(centreOf(Kind::Shift));
    click(centreOf(Kind::Character, "h"));
    click(centreOf(Kind::Character, "i"));
    click(centreOf(Kind::Space));
    click(centreOf(Kind::Character, "x"));
    click(centreOf(Kind::Backspace));
    EXPECT_EQ(field->text(), "Hi ");
    // The five are H, i, space, x and the backspace; Shift types nothing and sends neither event.
    EXPECT_EQ(count(EventType::TextChange), 5);
    EXPECT_EQ(count(EventType::KeyRelease), 5);
    click({540, overlay.board().top() + 3});  // the empty tool strip is still the keyboard's
    EXPECT_EQ(stagePresses, 0);
    EXPECT_EQ(stageReleases, 0);
    EXPECT_EQ(stage->focus(), field.get());
}

TEST_F(KeyboardOverlayTest, AGestureKeepsToWhereItBegan)
{
    service.request(*field);
    const Point onBoard = centreOf(Kind::Character, "q");
    // The board is 0.35 * 2340 = 819 high and starts at 1521, so y = 1000 is the app's. The whole
    // gesture then stays with the app, and lifting over "q" types nothing.
    overlay.injectPress({500, 1000});  // on the app, sliding down over the board
    overlay.injectMove(onBoard);
    overlay.injectRelease(onBoard);
    EXPECT_EQ(stagePresses, 1);
    EXPECT_EQ(stageReleases, 1);
    EXPECT_EQ(field->text(), "");

    // The other way round, the board owns the gesture to its end, so the app's counters stay at 1.
    overlay.injectPress(onBoard);  // on the board, sliding up over the app
    overlay.injectMove({500, 1000});
    overlay.injectRelease({500, 1000});
    EXPECT_EQ(stagePresses, 1);
    EXPECT_EQ(stageReleases, 1);
    EXPECT_EQ(field->text(), "");  // lifted off the keys: nothing typed
}

TEST_F(KeyboardOverlayTest, TheHideKeyClearsTheFocusWithOneDeactivation)
{
    service.request(*field);
    click(centreOf(Kind::Hide));
    EXPECT_EQ(stage->focus(), nullptr);
    EXPECT_FALSE(service.isOpen());
    EXPECT_FALSE(overlay.shown());
    // Hiding clears the focus, and that alone must close the service and the overlay without a
    // second deactivation.
    EXPECT_EQ(count(EventType::KeyboardDeactivate), 1);
    EXPECT_EQ(heights.back(), 0);
    // The board keeps its layout while hidden, so the old place of "q" can still be looked up.
    const Point whereKeysWere = centreOf(Kind::Character, "q");
    click(whereKeysWere);  // hidden: the press is the app's again
    EXPECT_EQ(stagePresses, 1);
}

TEST_F(KeyboardOverlayTest, TypingPlaysTheKeysAndComesBackToLowerCaseLettersForTheNextField)
{
    service.request(*field);
    overlay.type("Sea 7\u00E9!");  // é is on no key: given to the field as it is
    EXPECT_EQ(field->text(), "Sea 7\u00E9!");
    // One release for each of the seven characters, the é included; the Shift and page keys played
    // along the way add none.
    EXPECT_EQ(count(EventType::KeyRelease), 7);
    // The "!" leaves the board on a symbol page, which makes the return to letters below a real
    // check.
    EXPECT_NE(overlay.board().page(), platform::OnScreenKeyboard::Page::Letters);
    service.close();
    service.request(*field);
    EXPECT_EQ(overlay.board().page(), platform::OnScreenKeyboard::Page::Letters);
}

// A digits field opens the board on a page of digits alone, whichever field had it before;
// its Enter key reaches the field as the Enter event.
TEST_F(KeyboardOverlayTest, ADigitsFieldOpensTheBoardOnItsDigits)
{
    auto digits = std::make_shared<platform::TextField>();
    digits->setType(platform::TextField::Type::Input);
    digits->setDigitsOnly(true);
    stage->addChild(digits);
    int enters = 0;
    digits->on(EventType::EnterKey, [&](platform::Event&) { ++enters; });
    using Page = platform::OnScreenKeyboard::Page;
    // The first pass opens the board from closed; the second moves the focus straight from a
    // letters field, so the page must change while the board is already up.
    for (const bool fromAnotherField : {false, true}) {
        SCOPED_TRACE(fromAnotherField);
        if (fromAnotherField) service.request(*field);
        service.request(*digits);
        EXPECT_EQ(overlay.board().page(), Page::Digits);
        std::string characters;
        for (const KeyCap& k : overlay.board().keys())
            if (k.kind == Kind::Character) characters += k.text;
        EXPECT_EQ(characters, "1234567890");
        service.close();
    }
    service.request(*digits);
    // The space and the "a" are dropped on the way, so only the digits reach the field, in order.
    overlay.type("4 3a21");
    EXPECT_EQ(digits->text(), "4321");
    click(centreOf(Kind::Enter));
    EXPECT_EQ(enters, 1);
    // Moving back without closing must bring the letters back too.
    service.request(*field);
    EXPECT_EQ(overlay.board().page(), Page::Letters);
}

TEST_F(KeyboardOverlayTest, AResizedScreenReportsTheNewHeightWhileUp)
{
    service.request(*field);
    // 0.35 * 1600 gives 560, below the limit of 0.8 * 720 = 576 set by the width, so the board
    // starts at 1040. The new height has to be reported without any change of focus.
    stage->setSize(720, 1600);
    EXPECT_EQ(heights.back(), overlay.board().height());
    EXPECT_NEAR(heights.back(), 0.35 * 1600, 1e-9);
    EXPECT_DOUBLE_EQ(overlay.board().top() + overlay.board().height(), 1600);
}

}  // namespace
