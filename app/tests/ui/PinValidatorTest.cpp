// The PIN prompt against a scripted crew-records server on loopback: local checks, the
// verify and change modes, the forced change of the factory-default PIN, refusals, failures
// and cancel, and that the pending action runs once and only after the server said yes.
#include "Globals.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/PinValidator.h"
#include "ui/sidebar/ShellFixture.h"

#include <string>
#include <vector>

namespace {

const std::string validatePath = "/QuorlinVRDSWebAPI/API/MobileApp/GetValidatePIN";
const std::string updatePath = "/QuorlinVRDSWebAPI/API/MobileApp/UpdatePIN";
const std::string accepted = "<PinValidation><response>true</response></PinValidation>";
// Has to differ from PinValidator::changeModeText, because the text passed to validate decides
// which mode the prompt opens in.
const char* const payslipText = "Please enter your 4-digit pin to view your payslip";

class PinValidatorTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Globals::smsNumber = "09171234567";
        prompt = testsupport::ToolkitStage::create<PinValidator>("PinValidator");
        shell->stage().addChildAt(prompt, 0);
        // Both requests succeed by default. A test that needs another answer scripts the same path
        // again.
        server.answer(validatePath, 200, accepted);
        server.answer(updatePath, 200, "<UpdatePIN><response>true</response></UpdatePIN>");
    }

    // Opens the prompt with an action that only counts its runs, so a test can tell once from
    // never and from twice.
    void open(const std::string& text = payslipText)
    {
        prompt->validate([this] { ++runs; }, text);
    }
    void confirmWith(const std::string& pin)
    {
        // Sets the text directly, without the filter that typing goes through, so a test can also
        // put the placeholder or a PIN of the wrong length in the field.
        prompt->field().setText(pin);
        prompt->confirm();
        waitForRequests();
    }
    void closeDialog()
    {
        shell->frames(1);
        // Guarded because some callers arrive here without a dialog showing, as after a change
        // that went through.
        if (dialog->isActive()) shell->press(dialog->part("btnOk"));
        shell->frames(1);
    }
    // Counts both kinds of request, so 0 proves that neither a check nor a change was sent. A path
    // given without its query string still matches the requests that carry one.
    int requests() const { return server.count(validatePath) + server.count(updatePath); }

    std::shared_ptr<PinValidator> prompt;
    int runs = 0;
};

TEST_F(PinValidatorTest, RegistersAsTheSharedPromptUnlessPrivate)
{
    EXPECT_EQ(Globals::pinValidator, prompt.get());
    // Kept in a variable so that the private prompt still exists when the shared pointer is
    // compared.
    const auto own = PinValidator::createPrivate();
    EXPECT_EQ(Globals::pinValidator, prompt.get()) << "the help screen's prompt does not replace it";
    EXPECT_FALSE(prompt->visible()) << "hidden until asked";
}

TEST_F(PinValidatorTest, OpensWithLabelAndEmptyMaskedField)
{
    open();
    EXPECT_TRUE(prompt->visible());
    EXPECT_EQ(prompt->label().text(), payslipText);
    EXPECT_EQ(prompt->field().text(), "");
    EXPECT_TRUE(prompt->field().displayAsPassword());
    EXPECT_FALSE(prompt->changeMode());
    prompt->validate([] {}, PinValidator::changeModeText);
    EXPECT_TRUE(prompt->changeMode()) << "the change-mode text opens it in change mode";
}

TEST_F(PinValidatorTest, LocalChecksSendNothing)
{
    struct Case {
        const char* label;
        const char* pin;
        const char* message;
    };
    // 1234 has the right length but is refused as a new PIN, since it is the factory default. When
    // verifying, the same digits are sent to the server.
    const Case cases[] = {
        {payslipText, "123", "Please enter your 4-digit PIN code"},
        {payslipText, "12345", "Please enter your 4-digit PIN code"},
        {payslipText, "", "Please enter your 4-digit PIN code"},
        {PinValidator::changeModeText, "1234", "Please enter a new 4-digit PIN number"},
        {PinValidator::changeModeText, "123", "Your new PIN number must be exactly 4 digits in length"},
        {PinValidator::changeModeText, "Enter PIN here", "Your new PIN number must be exactly 4 digits in length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " / " + c.pin);
        open(c.label);
        confirmWith(c.pin);
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(dialogTitle(), "");
        EXPECT_EQ(requests(), 0);
        EXPECT_TRUE(prompt->visible());
        // A local refusal keeps the prompt open with its action, so the user can correct the PIN
        // and confirm again.
        EXPECT_TRUE(prompt->hasPendingAction());
        closeDialog();
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(PinValidatorTest, AcceptedPinRunsTheActionOnceAndCloses)
{
    open();
    shell->stage().setFocus(&prompt->field());  // the user typed into it
    confirmWith("2580");
    EXPECT_EQ(shell->stage().focus(), nullptr) << "the keyboard goes down with the prompt";
    // The last request is compared whole, which pins down the parameter names and their order.
    EXPECT_EQ(server.requests().back(), validatePath + "?simsource=09171234567&pin=2580");
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(prompt->visible());
    EXPECT_FALSE(dialog->isActive());
    prompt->confirm();
    waitForRequests();
    EXPECT_EQ(runs, 1) << "a second yes finds nothing left to run";
}

TEST_F(PinValidatorTest, ActionGetsItsListWhenOneWasPassed)
{
    std::vector<std::string> got;
    // The list goes between the action and the text. An action that takes Params receives it,
    // while the one used by open takes nothing.
    prompt->validate([&got](const PinValidator::Params& p) { got = p; }, {"09181112233", "100"}, "text");
    confirmWith("2580");
    EXPECT_EQ(got, (std::vector<std::string>{"09181112233", "100"}));
}

TEST_F(PinValidatorTest, FactoryDefaultPinForcesAChangeBeforeTheAction)
{
    open();
    // The scripted server accepts this PIN. It is the prompt that holds the action back and
    // switches to change mode.
    confirmWith("1234");
    EXPECT_EQ(dialogMessage(), "Please update your PIN number first before proceeding with the transaction");
    EXPECT_TRUE(prompt->changeMode());
    EXPECT_EQ(prompt->field().text(), "Enter PIN here") << "the placeholder is back";
    EXPECT_TRUE(prompt->visible());
    EXPECT_EQ(runs, 0);
    closeDialog();

    prompt->field().setText("4321");
    prompt->confirm();
    // The first confirm leaves the prompt as it is until its answer arrives, so this one sends a
    // second change.
    prompt->confirm();  // pressed twice before the answer
    EXPECT_EQ(runs, 0) << "nothing runs before the change is answered";
    waitForRequests();
    EXPECT_EQ(server.count(updatePath + "?simsource=09171234567&pincode=4321"), 2);
    // Both changes are answered with yes, but the first yes uses up the pending action and leaves
    // the second nothing to run.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(prompt->visible());
    EXPECT_EQ(prompt->label().text(), PinValidator::changeModeText) << "kept until the next validate";
}

// Any answer stores the change, except a refusal with its reason: that is shown, and the
// change is not taken for done.
TEST_F(PinValidatorTest, ChangeRunsOnAnyAnswerButARefusalWithItsReason)
{
    // A refusal without a message counts as done just like an unreadable answer; only the last
    // case, with both false and a message, stops the action.
    struct Case {
        const char* answer;
        const char* message;  // "" when the change counts as done
    };
    const char* const expired = "Your PIN check has expired. Please enter your PIN again.";
    const Case cases[] = {
        {"not what you expect", ""},
        {"<UpdatePIN><response>true</response></UpdatePIN>", ""},
        {"<UpdatePIN><response>false</response></UpdatePIN>", ""},
        {"<UpdatePIN><response>false</response><message>Your PIN check has expired. Please enter your PIN again."
         "</message></UpdatePIN>",
         expired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        runs = 0;
        // Opened again in each round, because the prompt drops its action whether the change was
        // taken or refused.
        prompt->validate([this] { ++runs; }, PinValidator::changeModeText);
        server.answer(updatePath, 200, c.answer);
        confirmWith("4321");
        const bool refused = *c.message != '\0';
        EXPECT_EQ(runs, refused ? 0 : 1);
        // With no message expected this compares with the empty text, so it also fails if a dialog
        // came up after a change that counts as done.
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_FALSE(prompt->visible());
        EXPECT_FALSE(prompt->hasPendingAction());
        closeDialog();
    }
}

TEST_F(PinValidatorTest, RefusedOrUnreadableAnswerDropsTheAction)
{
    // The second body is cut off in the middle of a tag. When verifying, an unreadable answer
    // counts as a no, whereas a change takes it as done.
    for (const std::string body : {"<PinValidation><response>false</response></PinValidation>", "<Pin><resp"}) {
        SCOPED_TRACE(body);
        server.answer(validatePath, 200, body);
        open();
        confirmWith("9999");
        EXPECT_EQ(dialogMessage(), "Invalid PIN.");
        EXPECT_FALSE(prompt->visible());
        // Unlike a failed request, a refusal ends the attempt, so the user has to start the
        // guarded action again.
        EXPECT_FALSE(prompt->hasPendingAction());
        closeDialog();
    }
    EXPECT_EQ(runs, 0);
    server.answer(validatePath, 200, accepted);
    open();
    EXPECT_TRUE(prompt->visible()) << "the next guarded action opens it afresh";
    confirmWith("2580");
    EXPECT_EQ(runs, 1);
}

TEST_F(PinValidatorTest, FailedRequestsKeepThePromptAndItsMode)
{
    // An error status is not an answer about the PIN, so the prompt stays open with its action and
    // the user can try again.
    server.answer(validatePath, 500, "");
    open();
    confirmWith("2580");
    EXPECT_EQ(dialogMessage(), "Unable to connect to Corvalen servers. Please check your connection and try again.");
    EXPECT_TRUE(prompt->visible());
    EXPECT_FALSE(prompt->changeMode());
    EXPECT_TRUE(prompt->hasPendingAction());
    closeDialog();

    // The rule that a change accepts whatever the server answers does not stretch to an error
    // status: the body "busy" with status 503 leaves the change undone.
    server.answer(updatePath, 503, "busy");
    prompt->validate([this] { ++runs; }, PinValidator::changeModeText);
    confirmWith("4321");
    EXPECT_EQ(dialogMessage(),
              "Unable to connect to Corvalen Servers. Please check your network connection and try again.");
    EXPECT_TRUE(prompt->visible());
    EXPECT_TRUE(prompt->changeMode());
    EXPECT_EQ(runs, 0);
}

// Typed as a person types, into the focused field: letters and spaces never reach the PIN, the
// placeholder put back after the forced-change notice gives way to the first key, and Enter
// confirms.
TEST_F(PinValidatorTest, TheFieldTakesDigitsLosesThePlaceholderToTypingAndConfirmsOnEnter)
{
    open();
    platform::Stage& stage = shell->stage();
    stage.setFocus(&prompt->field());
    // The space and the letter are filtered out as they are typed, which leaves 1234. That is the
    // factory default, so Enter leads on to the forced change.
    stage.injectText("1 2a34");
    EXPECT_EQ(prompt->field().text(), "1234");
    stage.injectKey(platform::Stage::Key::Enter);
    waitForRequests();
    ASSERT_TRUE(prompt->changeMode()) << "the factory-default PIN was accepted";
    closeDialog();
    // The field must keep the focus through the notice and its closing, because the next keys go
    // to whatever has it.
    ASSERT_EQ(stage.focus(), &prompt->field());
    // The field holds the placeholder at this point. If the first key did not clear it, the new
    // digits would be mixed with its text.
    stage.injectText("4321");
    EXPECT_EQ(prompt->field().text(), "4321");
    stage.injectKey(platform::Stage::Key::Enter);
    waitForRequests();
    EXPECT_EQ(server.count(updatePath + "?simsource=09171234567&pincode=4321"), 1);
    EXPECT_EQ(runs, 1);
}

TEST_F(PinValidatorTest, CancelInChangeModeRunsNothingAndTheNextOpenFollowsItsText)
{
    open();
    // Reaches change mode by way of the forced change, so the prompt still holds the action that
    // cancel has to drop.
    confirmWith("1234");
    closeDialog();
    ASSERT_TRUE(prompt->changeMode());
    shell->frames(1);
    shell->press(prompt->part("btnCancel"));
    EXPECT_FALSE(prompt->visible());
    EXPECT_FALSE(prompt->hasPendingAction());
    // Opens with the payslip text, so the mode follows this call and not the state that the
    // cancelled prompt was left in.
    open();
    EXPECT_FALSE(prompt->changeMode());
    EXPECT_EQ(runs, 0);
}

TEST_F(PinValidatorTest, PressOnTheFieldClearsOnlyThePlaceholder)
{
    open();
    // Put in by hand because the prompt opens for verifying with an empty field.
    prompt->field().setText("Enter PIN here");
    shell->press(prompt->field());
    EXPECT_EQ(prompt->field().text(), "");
    // Digits typed so far must survive a second press on the field, so the press may clear only
    // the exact placeholder.
    prompt->field().setText("12");
    shell->press(prompt->field());
    EXPECT_EQ(prompt->field().text(), "12");
}

}  // namespace
