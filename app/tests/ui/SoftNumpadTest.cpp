/*
 * Drives the number pad by hand on a headless stage and checks how it slides, types and lets go of
 * its text field. The fixture rests the numpad on the bottom edge of the screen, and attach() ties
 * it to one field and two recording callbacks, so tests read the outcome from the field's text,
 * `keys` and `oks`. Tests step the slide with update(), while key presses take effect at once
 * without a frame. OK and dismiss both deactivate the numpad, but OK drops the field and dismiss
 * keeps it as the current target.
 */
#include "ui/SoftNumpad.h"

#include "Globals.h"
#include "platform/display/TextField.h"
#include "ui/MainContainer.h"
#include "ui/ToolkitStage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Point;
using testsupport::ToolkitStage;

class SoftNumpadTest : public ::testing::Test {
protected:
    // Declared first, so its constructor has registered the layout classes and installed the
    // services before create() builds the numpad, and it is destroyed last.
    ToolkitStage ui;
    std::shared_ptr<SoftNumpad> numpad = ToolkitStage::create<SoftNumpad>("SoftNumpad");
    std::shared_ptr<platform::TextField> field = std::make_shared<platform::TextField>();
    std::vector<std::string> keys;
    int oks = 0;

    SoftNumpadTest()
    {
        ui.stage().addChild(field);
        // The size rule of start-up.
        const double h = Globals::screenHeight;
        numpad->setHeight(h / 2.5);
        // Copies the vertical scale that the height has just set, to keep the proportions. The
        // position comes after it because centring needs the final width.
        numpad->setScaleX(numpad->scaleY());
        numpad->setPosition(Globals::screenWidth / 2 - numpad->width() / 2, h - numpad->height());
        ui.stage().addChild(numpad);
    }
    // The y at which the numpad's bottom meets the screen's: 2340 - 936 = 1404 on the default
    // stage.
    double rest() const { return Globals::screenHeight - numpad->height(); }
    void attach(const std::string& defaultValue = "0")
    {
        numpad->attachTo(
            *field, defaultValue, [this] { ++oks; }, [this](const std::string& k) { keys.push_back(k); });
    }
    void key(const char* name) { ui.press(numpad->part(name)); }
};

TEST_F(SoftNumpadTest, StartsInactiveAndSinksOutOfSight)
{
    EXPECT_EQ(Globals::softNumpad, numpad.get());
    EXPECT_FALSE(numpad->isActive());
    for (int i = 0; i < 60; ++i) numpad->update();
    EXPECT_GT(numpad->y(), Globals::screenHeight - 1);
    EXPECT_LT(numpad->alpha(), 0.001);
}

TEST_F(SoftNumpadTest, SlidesInAndFadesToPointNineSevenInTwelveFrames)
{
    // The fixture leaves the numpad at rest, so it is put out of sight by hand; otherwise the gap
    // would start at 0 and prove nothing.
    numpad->setY(Globals::screenHeight);
    numpad->setAlpha(0);
    attach();
    for (int frame = 1; frame <= 12; ++frame) {
        // Each frame is measured against the one before: the gap goes from 936 to 655.2, then
        // 458.64, and is about 13 pixels after twelve frames.
        const double gap = numpad->y() - rest();
        numpad->update();
        EXPECT_NEAR(numpad->y() - rest(), gap * 0.7, 1e-9) << "frame " << frame;
    }
    EXPECT_NEAR(numpad->alpha(), 0.97, 0.005);
    numpad->update();
    EXPECT_EQ(numpad->alpha(), 1);
}

TEST_F(SoftNumpadTest, DigitsAppendAndDeleteDropsTheLastCharacter)
{
    field->setText("12");
    attach();
    key("btn7");
    key("btn0");
    EXPECT_EQ(field->text(), "1270");
    key("btnDel");
    EXPECT_EQ(field->text(), "127");
    // Changes the text behind the numpad's back; the attachment holds, so the next delete meets an
    // empty field.
    field->setText("");
    key("btnDel");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(keys, (std::vector<std::string>{"7", "0", "", ""}))
        << "delete reports empty text, even on an empty field";
}

TEST_F(SoftNumpadTest, FailingKeyCallbackIsIgnored)
{
    // The OK callback is left empty and the key callback throws: the digit must be in the field
    // all the same, and the exception must not reach whoever sent the press.
    numpad->attachTo(*field, "0", {}, [](const std::string&) { throw std::runtime_error("owner failed"); });
    EXPECT_NO_THROW(key("btn5"));
    EXPECT_EQ(field->text(), "5");
}

struct OkCase {
    const char* text;
    const char* defaultValue;
    const char* expected;
};

class OkKey : public SoftNumpadTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OkKey, FillsAnEmptyFieldRunsTheCallbackAndLetsGo)
{
    field->setText(GetParam().text);
    attach(GetParam().defaultValue);
    key("btnOk");
    EXPECT_EQ(field->text(), GetParam().expected);
    EXPECT_EQ(oks, 1);
    EXPECT_FALSE(numpad->isActive());
    EXPECT_EQ(numpad->currentTarget(), nullptr);
    // The numpad is still on the stage and still gets presses after OK, so both keys are tried
    // again to show that neither the field nor the callback is reached any more.
    key("btn3");
    EXPECT_EQ(field->text(), GetParam().expected) << "the field was let go";
    key("btnOk");
    EXPECT_EQ(oks, 1) << "the callback was forgotten";
}

INSTANTIATE_TEST_SUITE_P(DefaultValues, OkKey,
                         ::testing::Values(OkCase{"", "0", "0"}, OkCase{"", "12", "12"}, OkCase{"36", "0", "36"}));

TEST_F(SoftNumpadTest, OkAndDismissResetTheMainContainer)
{
    for (const char* how : {"ok", "dismiss"}) {
        // A new container for each round, so the state read after dismiss cannot be left over from
        // the OK round.
        MainContainer main;  // not shown: only its keyboard state matters here
        attach();
        if (std::string(how) == "ok")
            key("btnOk");
        else
            numpad->dismiss();
        EXPECT_EQ(main.keyboardAcquired(), 2) << how;
    }
}

TEST_F(SoftNumpadTest, DismissForgetsTheCallbacksButKeepsTheField)
{
    attach();
    numpad->dismiss();
    EXPECT_FALSE(numpad->isActive());
    EXPECT_EQ(numpad->currentTarget(), field.get());
    numpad->dismiss();  // inactive: only forgets the callbacks again
    // A numpad on its way out types nothing: no digit, no delete, no default value.
    for (const auto& [name, text] : {std::pair{"btn4", "9"}, std::pair{"btnDel", "9"}, std::pair{"btnOk", ""}}) {
        // Each starting text is chosen so that a working key would show: \"9\" would become \"94\"
        // or empty, and the empty text would become the default \"0\".
        field->setText(text);
        key(name);
        EXPECT_EQ(field->text(), text) << name;
    }
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(oks, 0);
    field->setText("9");
    attach();
    key("btn4");
    EXPECT_EQ(field->text(), "94") << "attached again, it types";
}

// Presses outside the numpad's rectangle: the first after attaching is the press that attached
// it; the next one dismisses. Presses inside never do.
struct OutsidePress {
    const char* where;
    double x, y;  // in shares of the numpad's rectangle
    bool outside;
};

class OutsidePresses : public SoftNumpadTest, public ::testing::WithParamInterface<OutsidePress> {};

TEST_P(OutsidePresses, DismissFromTheSecondPressOn)
{
    const OutsidePress c = GetParam();
    // Lets the numpad sink first, so that attaching has to bring it back. At 0.7 of the gap per
    // frame, the next forty frames leave under a thousandth of a pixel, and the rectangle below is
    // that of a numpad at rest.
    for (int i = 0; i < 40; ++i) numpad->update();
    attach();
    for (int i = 0; i < 40; ++i) numpad->update();
    const platform::Rect r{numpad->x(), numpad->y(), numpad->width(), numpad->height()};
    // With the numpad at y 1404 and 936 high, \"above\" gives 1404 - 187.2 = 1216.8 and \"below\"
    // gives 2386.8, which is even past the stage's bottom edge.
    const Point p{r.x + r.width * c.x, r.y + r.height * c.y};
    ui.press(p);
    EXPECT_TRUE(numpad->isActive()) << c.where;
    // An outside press must use up the just-activated mark, since that is what lets the second one
    // dismiss. For inside presses the mark may have either value.
    EXPECT_FALSE(numpad->justActivated() && c.outside) << c.where;
    ui.press(p);
    EXPECT_EQ(numpad->isActive(), !c.outside) << c.where;
}

INSTANTIATE_TEST_SUITE_P(AroundTheNumpad, OutsidePresses,
                         ::testing::Values(OutsidePress{"above", 0.5, -0.2, true},
                                           OutsidePress{"below", 0.5, 1.05, true},
                                           OutsidePress{"inside", 0.5, 0.5, false},
                                           OutsidePress{"on a key", 0.15, 0.15, false}));

TEST_F(SoftNumpadTest, PressLeftOrRightOfANarrowNumpadDismisses)
{
    // On a short, wide screen the numpad is narrower than the screen.
    numpad->setHeight(1920 / 2.5);
    // The new height of 768 needs the horizontal scale copied again, and the width that results is
    // needed to centre the numpad on x 540.
    numpad->setScaleX(numpad->scaleY());
    numpad->setX(540 - numpad->width() / 2);
    for (double x : {numpad->x() - 20, numpad->x() + numpad->width() + 20}) {
        attach();
        // The y lies within the numpad's height, so only the x, 20 pixels beyond a side, makes the
        // press an outside one. The first press after attach() is the forgiven one.
        ui.press({x, numpad->y() + 40});
        ui.press({x, numpad->y() + 40});
        EXPECT_FALSE(numpad->isActive()) << x;
    }
}

}  // namespace
