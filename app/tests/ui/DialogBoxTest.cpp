/*
 * Drives a DialogBox on a test stage, with no server involved. Text goes in through the two
 * display calls or the three yesNo calls, frames move the fade along, and presses on named parts
 * bring the answers back as entries in a list of calls. The dialog shows one request at a time and
 * drops others without queueing them, so a test has to close one dialog before opening the next.
 * The parameterized suites name the opening call as a string and pick the matching one in the test
 * body.
 */
#include "ui/DialogBox.h"

#include "Globals.h"
#include "platform/display/TextField.h"
#include "ui/ScrollableArea.h"
#include "ui/ToolkitStage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using platform::TextField;

namespace {

const std::string longText(int lines)
{
    std::string s;
    for (int i = 0; i < lines; ++i) s += "Line " + std::to_string(i + 1) + " of a long message that wraps. ";
    return s;
}

class DialogBoxTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the stage exists by the time the dialog
    // is created, and it is destroyed after the fixture's own reference to the dialog.
    testsupport::ToolkitStage ui;
    std::shared_ptr<DialogBox> dialog = testsupport::ToolkitStage::create<DialogBox>("DialogBox");
    std::vector<std::string> calls;

    // Being added is part of the dialog's set-up: its message areas are there once it has first
    // been added to a stage.
    DialogBoxTest() { ui.addScaledToWidth(dialog); }

    // A path with slashes goes down through nested parts, as in "msgContainer/txtMessage".
    TextField& text(const char* path) { return dialog->part<TextField>(path); }
    platform::Element& element(const char* path) { return dialog->part(path); }
    // Presses (or taps) an element of the dialog once it shows.
    void press(const char* path)
    {
        // A dialog opened just before becomes visible with this frame, so the tap can land on it.
        // A tap includes the release, which the yesNo2 buttons wait for.
        ui.frames(1);
        ui.tap(element(path));
    }
    // Builds a callback that logs "name:7" when it is given the int 7 and "name:none" for an empty
    // argument. Parameters have to be ints, as any_cast throws on another type. The name is
    // captured by value because the callback runs after this function has returned.
    DialogBox::Callback record(const std::string& name)
    {
        return [this, name](const std::any& p) {
            calls.push_back(name + (p.has_value() ? ":" + std::to_string(std::any_cast<int>(p)) : ":none"));
        };
    }
};

TEST_F(DialogBoxTest, StartsInactiveAndInvisibleOnTheMessageLook)
{
    EXPECT_EQ(Globals::dialogBox, dialog.get());
    EXPECT_FALSE(dialog->isActive());
    EXPECT_EQ(dialog->currentLook(), DialogBox::Message);
    ui.frames(1);
    EXPECT_FALSE(dialog->visible());
    EXPECT_EQ(dialog->alpha(), 0);
    ASSERT_NE(dialog->messageArea(DialogBox::Message), nullptr) << "set up when first added";
}

TEST_F(DialogBoxTest, FadesInOverFourFramesAndVanishesAtOnce)
{
    ASSERT_TRUE(dialog->displayMessage("Saved."));
    // Each frame adds 0.25, and the fifth value checks that the fade stops at 1.
    for (double expected : {0.25, 0.5, 0.75, 1.0, 1.0}) {
        ui.frames(1);
        EXPECT_TRUE(dialog->visible());
        EXPECT_DOUBLE_EQ(dialog->alpha(), expected);
    }
    press("btnOk");
    // The dialog is inactive as soon as the button is pressed, while its disappearance is checked
    // after the next frame.
    EXPECT_FALSE(dialog->isActive());
    ui.frames(1);
    EXPECT_FALSE(dialog->visible());
    EXPECT_EQ(dialog->alpha(), 0);
}

// Every way of opening a dialog, each dropped while another shows.
struct Opener {
    const char* name;
    // Passes on the result of the display calls. The yesNo wrappers return a fixed true, which the
    // test does not look at.
    std::function<bool(DialogBox&, DialogBox::Callback)> open;
};

const std::vector<Opener>& openers()
{
    static const std::vector<Opener> all = {
        {"displayMessage", [](DialogBox& d, DialogBox::Callback) { return d.displayMessage("second"); }},
        {"displayMessage_", [](DialogBox& d, DialogBox::Callback) { return d.displayMessage_("second"); }},
        {"yesNo",
         [](DialogBox& d, DialogBox::Callback c) {
             d.yesNo("second", c);
             return true;
         }},
        {"yesNo2",
         [](DialogBox& d, DialogBox::Callback c) {
             d.yesNo2("second", c);
             return true;
         }},
        {"yesNo3",
         [](DialogBox& d, DialogBox::Callback c) {
             d.yesNo3("second", c);
             return true;
         }},
    };
    return all;
}

TEST_F(DialogBoxTest, RequestsWhileADialogShowsAreDropped)
{
    ASSERT_TRUE(dialog->displayMessage("first", "Title"));
    for (const Opener& o : openers()) {
        const bool result = o.open(*dialog, record(o.name));
        // The prefix matches displayMessage and displayMessage_, the two whose result tells
        // whether the dialog took the request.
        if (std::string(o.name).starts_with("displayMessage")) {
            EXPECT_FALSE(result) << o.name;
        }
        EXPECT_EQ(dialog->currentLook(), DialogBox::Message) << o.name;
        EXPECT_EQ(text("msgContainer/txtMessage").text(), "first") << o.name;
    }
    press("btnOk");
    // Gives a request that had been queued by mistake the time to come up.
    ui.frames(2);
    EXPECT_FALSE(dialog->isActive()) << "nothing was queued";
    EXPECT_TRUE(calls.empty());
}

TEST_F(DialogBoxTest, TitlesAndLabelsDefault)
{
    dialog->displayMessage("m");
    EXPECT_EQ(text("msgContainer/txtTitle").text(), "");
    press("btnOk");
    dialog->displayMessage_("m");
    // Both display calls leave the title out here: displayMessage shows none, displayMessage_
    // falls back to "Notice". The notice look also has its title at the top level and not inside
    // msgContainer.
    EXPECT_EQ(text("txtTitle").text(), "Notice");
    press("btnOk");
    dialog->yesNo3("m", record("yes"));
    EXPECT_EQ(text("msgContainer3/btnHolder/yesText").text(), "Yes");
    EXPECT_EQ(text("msgContainer3/btnHolder/noText").text(), "No");
    // No closes the agreement without its box being ticked, which frees the dialog for the next
    // call.
    press("msgContainer3/btnHolder/btnOption2");
    dialog->yesNo3("m", record("yes"), {}, "Privacy", "Accept", "Decline");
    EXPECT_EQ(text("msgContainer3/btnHolder/yesText").text(), "Accept");
    EXPECT_EQ(text("msgContainer3/btnHolder/noText").text(), "Decline");
}

// Each question look's buttons: what the answer runs and that the dialog then closes with its
// buttons disarmed (a second press runs nothing more).
struct Answer {
    // Name of the call that opens the question. The test body compares it as a string, so a name
    // it does not list would open nothing.
    const char* look;
    const char* button;
    bool withParam;
    // The complete log after the answer; empty means that no callback runs.
    std::vector<std::string> expected;
};

class Answers : public DialogBoxTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(Answers, RunTheCallbackAsTheLookSays)
{
    const Answer a = GetParam();
    const std::any param = a.withParam ? std::any(7) : std::any();
    const std::string look = a.look;
    if (look == "yesNo") dialog->yesNo("Proceed?", record("yes"), param, "Title");
    if (look == "yesNo2") dialog->yesNo2("Log out?", record("yes"), param);
    if (look == "yesNo3") {
        dialog->yesNo3("<b>Terms</b>", record("yes"), param, "Privacy");
        // Until the box is ticked, a cover over the agreement's buttons takes the press meant for
        // yes.
        if (std::string(a.button).ends_with("btnOption1")) press("msgContainer3/checkBox");
    }
    platform::Element& button = element(a.button);
    press(a.button);
    EXPECT_EQ(calls, a.expected);
    EXPECT_FALSE(dialog->isActive());
    // Goes to the stage directly, without the frame that the fixture's press lets pass first. The
    // dialog has just closed, so the button itself must have stopped answering.
    ui.press(testsupport::ToolkitStage::centreOf(button));
    ui.release(testsupport::ToolkitStage::centreOf(button));
    EXPECT_EQ(calls, a.expected) << "buttons are disarmed";
}

// The first two cases differ only in the argument: 7 is logged as "yes:7", an empty one as
// "yes:none".
INSTANTIATE_TEST_SUITE_P(
    EveryQuestion, Answers,
    ::testing::Values(Answer{"yesNo", "btnOption1", true, {"yes:7"}},
                      Answer{"yesNo", "btnOption1", false, {"yes:none"}}, Answer{"yesNo", "btnOption2", true, {}},
                      Answer{"yesNo2", "btn2Option1", true, {"yes:none"}},  // always without an argument
                      Answer{"yesNo2", "btn2Option2", true, {}},
                      Answer{"yesNo3", "msgContainer3/btnHolder/btnOption1", true, {"yes:7"}},
                      Answer{"yesNo3", "msgContainer3/btnHolder/btnOption2", true, {}}));

TEST_F(DialogBoxTest, CallbacksWithoutAParameterRunWithNoArgument)
{
    int plain = 0;
    // The callback takes no argument, so the 5 passed along with it is simply not delivered.
    dialog->yesNo(
        "Proceed?", [&] { ++plain; }, 5);
    press("btnOption1");
    EXPECT_EQ(plain, 1);
}

TEST_F(DialogBoxTest, UntitledQuestionAnswersOnATapNotOnAPress)
{
    dialog->yesNo2("Log out?", record("yes"));
    ui.frames(1);
    platform::Element& yes = element("btn2Option1");
    // The fixture's press would tap, so the two halves are sent to the stage one by one.
    ui.press(yes);
    EXPECT_TRUE(calls.empty());
    ui.release({1, 1});  // lifted elsewhere: no tap
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(dialog->isActive());
    press("btn2Option1");
    EXPECT_EQ(calls, std::vector<std::string>{"yes:none"});
}

TEST_F(DialogBoxTest, YesCallbackOpeningANoticeShowsItAtFullOpacity)
{
    // The notice can only open if the question is already inactive when its callback runs;
    // otherwise it would be dropped like any request made while a dialog shows.
    dialog->yesNo("View the last copy?", [this] { dialog->displayMessage_("Net amount: $10", "Payslip"); });
    ui.frames(4);
    ASSERT_EQ(dialog->alpha(), 1);
    press("btnOption1");
    EXPECT_TRUE(dialog->isActive());
    EXPECT_EQ(dialog->currentLook(), DialogBox::Notice);
    EXPECT_EQ(text("txtTitle").text(), "Payslip");
    ui.frames(1);
    EXPECT_EQ(dialog->alpha(), 1) << "no frame passed while inactive: no fade";
}

TEST_F(DialogBoxTest, YesCallbackOpeningAnotherQuestionKeepsThatQuestionWorking)
{
    // The closing question must disarm its buttons before it runs the callback. Done afterwards,
    // that would disarm the buttons of the second question, and the next press would log nothing.
    dialog->yesNo("First?", [this] { dialog->yesNo("Second?", record("second")); });
    press("btnOption1");
    ASSERT_TRUE(dialog->isActive());
    EXPECT_EQ(text("msgContainer/txtMessage").text(), "Second?");
    press("btnOption1");
    EXPECT_EQ(calls, std::vector<std::string>{"second:none"});
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(DialogBoxTest, AgreementCoverShieldsTheButtonsUntilTicked)
{
    dialog->yesNo3("<p>Our policy</p>", record("accept"), {}, "Privacy", "Accept", "Decline");
    auto& box = dialog->part<platform::Symbol>("msgContainer3/checkBox/chkRememberMe");
    // Look 2 is the unticked box and look 1 the ticked one.
    EXPECT_EQ(box.currentLook(), 2);
    EXPECT_TRUE(element("msgContainer3/btnHolder/blur").visible());
    press("msgContainer3/btnHolder/btnOption1");
    EXPECT_TRUE(calls.empty()) << "the cover took the press";
    EXPECT_TRUE(dialog->isActive());
    press("msgContainer3/btnHolder/btnOption2");
    EXPECT_FALSE(dialog->isActive()) << "declining needs no tick";
    dialog->yesNo3("<p>Our policy</p>", record("accept"), {}, "Privacy", "Accept", "Decline");

    press("msgContainer3/checkBox");
    EXPECT_EQ(box.currentLook(), 1);
    EXPECT_FALSE(element("msgContainer3/btnHolder/blur").visible());
    press("msgContainer3/checkBox");
    EXPECT_TRUE(element("msgContainer3/btnHolder/blur").visible()) << "unticking covers them again";
    press("msgContainer3/checkBox");
    press("msgContainer3/btnHolder/btnOption1");
    EXPECT_EQ(calls, std::vector<std::string>{"accept:none"});

    // The previous agreement was accepted with its box ticked, so this one shows that opening
    // resets both the box and the cover.
    dialog->yesNo3("<p>Our policy</p>", record("accept"));
    EXPECT_EQ(box.currentLook(), 2) << "a new agreement starts unticked";
    EXPECT_TRUE(element("msgContainer3/btnHolder/blur").visible());
}

TEST_F(DialogBoxTest, AgreementPlacesTheBoxAndButtonsBelowTheText)
{
    dialog->yesNo3(longText(30), record("accept"));
    const TextField& message = text("msgContainer3/txtMessage");
    const platform::Element& checkBox = element("msgContainer3/checkBox");
    // The gap of 30 is measured from the height of the text: a text at y 100 that is 900 high puts
    // the box at 1030. The buttons follow 30 below the box in the same way.
    EXPECT_DOUBLE_EQ(checkBox.y(), message.y() + message.textHeight() + 30);
    EXPECT_DOUBLE_EQ(element("msgContainer3/btnHolder").y(), checkBox.y() + checkBox.height() + 30);
}

// A long message scrolls inside its area; a short one stays put.
struct Scrolling {
    const char* look;
    const char* container;
    int lines;
    bool scrolls;
};

class MessageAreas : public DialogBoxTest, public ::testing::WithParamInterface<Scrolling> {};

TEST_P(MessageAreas, LongMessagesScrollShortOnesDoNot)
{
    const Scrolling s = GetParam();
    const std::string look = s.look;
    if (look == "displayMessage") dialog->displayMessage(longText(s.lines), "Title");
    if (look == "yesNo") dialog->yesNo(longText(s.lines), record("yes"));
    if (look == "yesNo2") dialog->yesNo2(longText(s.lines), record("yes"));
    if (look == "yesNo3") dialog->yesNo3(longText(s.lines), record("yes"));
    // Completes the fade before the drag starts.
    ui.frames(4);
    platform::Element& container = element(s.container);
    const double restY = container.y();
    const platform::Point from = ui.centreOf(*dialog->messageArea(dialog->currentLook()));
    ui.press({from.x, from.y});
    // Drags upwards by 30 a frame, 300 in all, with a frame after each move so that the area can
    // follow the finger.
    for (int i = 1; i <= 10; ++i) {
        ui.move({from.x, from.y - 30.0 * i});
        ui.frames(1);
    }
    ui.release({from.x, from.y - 300});
    // Leaves time for movement after the release to come to rest before the position is read.
    ui.frames(60);
    // Scrolling up lowers y, and a long message has to end more than 50 above its start. A short
    // one must be back at exactly the position it had.
    if (s.scrolls)
        EXPECT_LT(container.y(), restY - 50);
    else
        EXPECT_EQ(container.y(), restY);
    EXPECT_EQ(container.x(), dialog->messageArea(dialog->currentLook())->x()) << "never sideways";
}

INSTANTIATE_TEST_SUITE_P(EveryContainer, MessageAreas,
                         ::testing::Values(Scrolling{"displayMessage", "msgContainer", 40, true},
                                           Scrolling{"displayMessage", "msgContainer", 1, false},
                                           Scrolling{"yesNo", "msgContainer", 40, true},
                                           Scrolling{"yesNo2", "msgContainer2", 40, true},
                                           Scrolling{"yesNo2", "msgContainer2", 1, false},
                                           Scrolling{"yesNo3", "msgContainer3", 60, true}));

TEST_F(DialogBoxTest, ANewMessageStartsAtTheTop)
{
    dialog->displayMessage(longText(40));
    ui.frames(4);
    platform::Element& container = element("msgContainer");
    const double restY = container.y();
    const platform::Point from = ui.centreOf(*dialog->messageArea(DialogBox::Message));
    ui.press(from);
    ui.move({from.x, from.y - 200});
    ui.frames(1);
    ui.release({from.x, from.y - 200});
    // Without a message that really scrolled, the last check would prove nothing.
    ASSERT_LT(container.y(), restY);
    press("btnOk");
    dialog->displayMessage(longText(40));
    // Read with no frame in between, so the display call itself has to put the container back.
    EXPECT_EQ(container.y(), restY);
}

TEST_F(DialogBoxTest, NoticeHangsTheMessageFromItsLine)
{
    dialog->displayMessage_("Gross amount: $1\nNet amount: $1", "Payslip for May");
    const TextField& title = text("txtTitle");
    const TextField& message = text("txtMessage");
    // The message moves up by half the height of the title's text: a title 60 high puts it at 275
    // - 30 = 245.
    EXPECT_DOUBLE_EQ(message.y(), 275 - title.textHeight() / 2);
    EXPECT_LT(title.y() + title.height(), message.y()) << "the title never runs into the message";
    EXPECT_EQ(message.autoSize(), TextField::AutoSize::Center);
}

TEST_F(DialogBoxTest, ShownDialogTakesPressesMeantForTheScreenBeneath)
{
    int presses = 0;
    ui.addScreenBeneath(presses);
    ui.press({20, 20});
    EXPECT_EQ(presses, 1) << "no dialog: the screen gets it";
    dialog->displayMessage("Busy");
    // Makes the dialog visible, so that it can take the press at a point which the screen received
    // before.
    ui.frames(1);
    ui.press({20, 20});
    EXPECT_EQ(presses, 1);
}

}  // namespace
