// The cash-out form over the subscriptions screen, against a scripted server: what proceed
// refuses, what a payment sends (method, OR number, the picture as bank_deposit.jpg), what an
// accepted or failed payment does to the form and the list, and that each showing starts clean.
#include "Globals.h"
#include "platform/Services.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/testing/FakePictureSource.h"
#include "ui/DialogBox.h"
#include "ui/screens/MobileLoadFixture.h"
#include "ui/screens/subscriptions/CashoutForm.h"
#include "ui/screens/subscriptions/PicturePicker.h"
#include "ui/screens/subscriptions/SubscriptionItem.h"
#include "ui/screens/subscriptions/SubscriptionsScreen.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The tests drive the form as a user would, by pressing its parts, answering the picture chooser
// and typing, and then look at the dialog, the form's state and the requests the scripted server
// received. SetUp scripts the contacts, the list and an accepted payment before opening the
// screen, then opens the form from the first row, so each test starts with the form showing. The
// OR field takes typing only once the cashier method is chosen, because a cover lies over it for a
// bank deposit. Request counts accumulate over a test, so looping tests compare against a running
// total or a count taken beforehand.
const std::string contactsPath = "/QuorlinVRDSWebAPI/API/MobileApp/GetCrewAllotteeInfo";
const std::string listPath = "/KDXMobileAPI/api/subscriptions/getsubscriptions";
const std::string cashOutPath = "/KDXMobileAPI/api/subscriptions/CashOutPayment";
const std::string list =
    "<Subscriptions><Subscription><id>5</id><subscriber_id>20031</subscriber_id><name>MARIA DELA CRUZ</name>"
    "<status>WAITING FOR PAYMENT</status><sim_number>09181112233</sim_number>"
    "<monthly_load_plan>P999</monthly_load_plan><lock_in_period>12 months</lock_in_period></Subscription>"
    "</Subscriptions>";

// A form field of a multipart body as the upload writes it.
std::string field(const std::string& name, const std::string& value)
{
    // Name, blank line, value and closing line break are matched as one piece, so a value under
    // another field's name does not count, and looking for "5" cannot succeed on "55".
    return "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

class CashoutFormTest : public testsupport::ScreenFixture<SubscriptionsScreen> {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Globals::controlID = "10021";
        // The answers are in place before open(), since the row tapped below comes from the
        // scripted list.
        server.answer(contactsPath, 200, "<People/>");
        server.answer(listPath, 200, list);
        server.answer(cashOutPath, 200, "<CashOutPayment><id>5</id></CashOutPayment>");
        // The cast is unchecked: the installed services must hold the fake picture source, or
        // every later use of this pointer is undefined behaviour.
        pictures = static_cast<platform::testing::FakePictureSource*>(platform::services().pictures.get());
        open();
        form = &screen->cashoutForm();
        shell->tap(screen->subscriptionItemArray().at(0)->part("btnViewDetails"));
        shell->frames(1);
        ASSERT_TRUE(form->visible());
    }
    // A full press and release at the part's own centre, followed by one frame so that the effects
    // can be read straight away.
    void press(const char* part)
    {
        shell->press(form->part(part));
        shell->release(shell->centreOf(form->part(part)));
        shell->frames(1);
    }
    void pickPicture()
    {
        shell->tap(form->part("imgCashoutPayment"));
        // The pixel vector must hold width times height entries, here 8 * 6 = 48. The answer
        // succeeds only if the tap above has opened a chooser.
        ASSERT_TRUE(pictures->answer(
            platform::Image{8, 6, std::make_shared<const std::vector<std::uint32_t>>(48, 0xFF286185)}));
    }
    // Presses the OR field (the placeholder goes) and types as the keyboard would.
    void typeOrNumber(const std::string& text)
    {
        // Injected text goes to the field that has the focus, so the press must come first. The
        // cashier method must already be chosen, or the cover takes the press and the text goes
        // nowhere.
        press("txtORNumber");
        shell->stage().injectText(text);
    }
    // Proceeds, answers the question yes and waits for the upload's answer.
    void sendPayment()
    {
        // Works only when the form is complete enough to get the confirmation question; a refusal
        // would fail the assertion on the dialog's text.
        press("btnProceed");
        ASSERT_EQ(dialogMessage(), CashoutForm::confirmation);
        pressButton("btnOption1");
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
    }

    CashoutForm* form = nullptr;
    platform::testing::FakePictureSource* pictures = nullptr;
};

TEST_F(CashoutFormTest, ProceedRefusesAPaymentWithoutPictureOrCashierOrNumber)
{
    struct Case {
        const char* name;
        bool picture;
        bool cashier;
        std::optional<std::string> typed;  // nullopt: the field keeps its placeholder
        std::string message;
    };
    // The picture is checked before the number, so the second case is refused for its picture
    // although its number is good. Only the cashier method demands a number: a bank deposit gets
    // to the question with the placeholder still in the field.
    const Case cases[] = {
        {"no picture", false, false, std::nullopt, CashoutForm::noPicture},
        {"no picture comes first", false, true, "OR-5521", CashoutForm::noPicture},
        {"cashier, placeholder", true, true, std::nullopt, CashoutForm::noOrNumber},
        {"cashier, emptied field", true, true, "", CashoutForm::noOrNumber},
        {"bank deposit, placeholder", true, false, std::nullopt, CashoutForm::confirmation},
        {"cashier with OR number", true, true, "OR-5521", CashoutForm::confirmation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Showing the form again clears the picture, method and number of the previous case, so
        // each case is refused or accepted on its own inputs alone.
        form->show("5");
        if (c.picture) pickPicture();
        if (c.cashier) press("txtCashierReceipt");
        if (c.typed) typeOrNumber(*c.typed);
        press("btnProceed");
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(shell->stage().focus(), nullptr) << "the keyboard goes down for the dialog";
        // A refusal is a plain message with one button, while the confirmation is a question. It
        // is answered no here, so that even complete forms send nothing.
        pressButton(dialog->currentLook() == DialogBox::Message ? "btnOk" : "btnOption2");
        shell->frames(30);
        EXPECT_TRUE(form->visible()) << "nothing sent, the form stays";
    }
    EXPECT_EQ(server.count(cashOutPath), 0);
}

TEST_F(CashoutFormTest, PaymentSendsThePictureWithTheMethodAndTheOrFieldAsItStands)
{
    struct Case {
        const char* name;
        bool cashier;
        std::optional<std::string> typed;
        bool backToBank;  // cashier chosen, then bank deposit again
        const char* method;
        std::string orNumber;
    };
    // The number goes out whatever the method: an untouched bank deposit sends the placeholder
    // text itself, and a number typed under the cashier method is still sent after switching back
    // to bank deposit.
    const Case cases[] = {
        {"bank deposit untouched", false, std::nullopt, false, "false", CashoutForm::orPlaceholder},
        {"cashier receipt", true, "OR-5521", false, "true", "OR-5521"},
        {"typed, then bank deposit", true, "OR-77", true, "false", "OR-77"},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened from the row again in each round, because an accepted payment hides the form.
        shell->tap(screen->subscriptionItemArray().at(0)->part("btnViewDetails"));
        shell->frames(1);
        pickPicture();
        if (c.cashier) press("rdoCashierReceipt");
        if (c.typed) typeOrNumber(*c.typed);
        if (c.backToBank) press("rdoBankDeposit");
        sendPayment();
        // The running total rises by exactly one per case, so a payment sent twice would fail
        // here.
        ASSERT_EQ(server.count(cashOutPath), ++sent);
        const std::string body = server.lastBody(cashOutPath);
        EXPECT_NE(body.find(field("id", "5")), std::string::npos);
        EXPECT_NE(body.find(field("cash_out_payment_method", c.method)), std::string::npos);
        EXPECT_NE(body.find(field("or_number", c.orNumber)), std::string::npos);
        // The bytes after the blank line are the FF D8 FF that open a JPEG, which shows that the
        // part carries an encoded picture and not raw pixels.
        EXPECT_NE(body.find("name=\"bank_deposit\"; filename=\"bank_deposit.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n"
                            "\xFF\xD8\xFF"),
                  std::string::npos);
        EXPECT_EQ(dialogMessage(), CashoutForm::submitted);
        pressButton("btnOk");
        shell->frames(30);
        // The accepted payment reloads the list. That has to finish before the next round taps its
        // first row.
        ASSERT_TRUE(waitForRequests());
    }
}

// An accepted payment hides the form and reloads the list; a failed one keeps the form with its
// picture, method and number for another try.
TEST_F(CashoutFormTest, AcceptedPaymentReloadsTheListContactsFirstAndAFailedOneKeepsTheForm)
{
    struct Case {
        const char* name;
        int status;
        std::string message;
        // Doubles as the outcome flag: 1 means accepted and one reload of each resource, 0 means
        // refused and none.
        int reloads;
    };
    for (const Case& c :
         {Case{"accepted", 200, CashoutForm::submitted, 1}, Case{"refused", 409, CashoutForm::failed, 0}}) {
        SCOPED_TRACE(c.name);
        // Both cases get the same body, so it is the status alone that decides: 200 is accepted
        // even with an error element inside.
        server.answer(cashOutPath, c.status, "<Error/>");
        shell->tap(screen->subscriptionItemArray().at(0)->part("btnViewDetails"));
        shell->frames(1);
        pickPicture();
        press("txtCashierReceipt");
        typeOrNumber("OR-77");
        // Opening the screen has already fetched both, so only the difference from these counts
        // tells whether the payment caused a reload.
        const int contacts = server.count(contactsPath), lists = server.count(listPath);
        sendPayment();
        EXPECT_EQ(form->visible(), c.reloads == 0);
        if (c.reloads == 0) {
            EXPECT_NE(form->picker().picture(), nullptr);
            EXPECT_TRUE(form->cashierReceipt());
            EXPECT_EQ(form->orNumber().text(), "OR-77");
        }
        EXPECT_EQ(dialogMessage(), c.message);
        pressButton("btnOk");
        ASSERT_TRUE(waitForRequests());
        EXPECT_EQ(server.count(contactsPath) - contacts, c.reloads);
        EXPECT_EQ(server.count(listPath) - lists, c.reloads);
        if (c.reloads) {
            const auto sent = server.requests();
            // Searching backwards from position 0 is a prefix test: it gives 0 only if the request
            // starts with the list path, so a query string after it does not matter.
            EXPECT_EQ(sent.back().rfind(listPath, 0), 0u) << "the list after the contact refresh";
        }
        shell->frames(30);
    }
}

TEST_F(CashoutFormTest, MethodSwitchesTheRadiosAndCoverAndEachShowingStartsClean)
{
    const auto look = [&](const char* radio) { return form->part<platform::Symbol>(radio).currentLook(); };
    // The method shows in four places that must agree: the flag, both radios and the cover over
    // the OR field.
    const auto expectBankDeposit = [&] {
        EXPECT_FALSE(form->cashierReceipt());
        EXPECT_EQ(look("rdoBankDeposit"), CashoutForm::Selected);
        EXPECT_EQ(look("rdoCashierReceipt"), CashoutForm::Unselected);
        EXPECT_TRUE(form->part("whiteBlock").visible());
    };
    expectBankDeposit();
    press("txtORNumber");
    EXPECT_EQ(form->orNumber().text(), CashoutForm::orPlaceholder) << "the cover takes the press";

    // The label next to a radio chooses the method just as the radio does; both kinds of press are
    // used in this test.
    press("txtCashierReceipt");
    EXPECT_TRUE(form->cashierReceipt());
    EXPECT_EQ(look("rdoBankDeposit"), CashoutForm::Unselected);
    EXPECT_EQ(look("rdoCashierReceipt"), CashoutForm::Selected);
    EXPECT_FALSE(form->part("whiteBlock").visible());
    typeOrNumber("OR-9");
    EXPECT_EQ(form->orNumber().text(), "OR-9");
    EXPECT_EQ(shell->stage().focus(), &form->orNumber());

    press("txtBankDeposit");
    expectBankDeposit();
    EXPECT_EQ(form->orNumber().text(), "OR-9") << "what was typed stays";
    EXPECT_EQ(shell->stage().focus(), nullptr) << "the keyboard goes with the covered field";

    // Leaves a picture, the cashier method and the number OR-9 behind before cancelling, so the
    // next showing has something of each to clear.
    pickPicture();
    press("rdoCashierReceipt");
    press("btnCancel");
    EXPECT_FALSE(form->visible());
    EXPECT_EQ(server.count(cashOutPath), 0);

    form->show("8");
    EXPECT_TRUE(form->visible());
    EXPECT_EQ(form->targetSubscription(), "8");
    EXPECT_EQ(form->picker().picture(), nullptr);
    EXPECT_EQ(form->orNumber().text(), CashoutForm::orPlaceholder);
    expectBankDeposit();
    // The backdrop is measured in the form's own units, so the window height is divided by the
    // scale: at a scale of 2, a 1000 pixel window needs 500 units.
    EXPECT_NEAR(form->part("backdrop").height(), Globals::windowHeight / Globals::scale, 1e-6) << "covers the window";
}

}  // namespace
