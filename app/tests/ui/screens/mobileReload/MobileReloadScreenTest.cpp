// The mobile-reload screen against a scripted server on loopback: the network named by the
// prefix table, the amount list, the number check, the PIN gate and the yes/no question in
// front of the load request, the request's parameters in order, and what the answer shows.
#include "AnimatedButton.h"
#include "Globals.h"
#include "ReloadAmountItem.h"
#include "ReloadAmountList.h"
#include "Settings.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/PinValidator.h"
#include "ui/screens/MobileLoadFixture.h"
#include "ui/screens/mobileReload/MobileReloadScreen.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Taken from the fixture so that the srcMobileNumbers expected in the load request is the number
// the fixture works with.
const std::string sim = testsupport::MobileLoadFixture::sim;
const std::string validatePath = "/QuorlinVRDSWebAPI/API/MobileApp/GetValidatePIN";
const std::string reloadPath = "/MobileReloadAPI/API/MobileReload/VerifyLoadRequest";
const std::string pinAccepted = "<PinValidation><response>true</response></PinValidation>";
const std::string pinRefused = "<PinValidation><response>false</response></PinValidation>";

// A prefix may stand at any position in the number: 12309221111 carries 0922 from its fourth digit
// on and so names Sun Cellular. Where several entries occur, the one furthest down the table wins,
// not the longest or the leftmost.
TEST(NetworkPrefixes, TheLastEntryInTableOrderThatOccursAnywhereNamesTheNetwork)
{
    const std::pair<const char*, std::optional<std::string_view>> cases[] = {
        {"09171234567", "Globe"},
        {"09181234567", "Smart"},
        {"09221234567", "Sun Cellular"},
        {"08171234567", "Globe"},
        // 09253 is a Globe entry, but the Sun Cellular entry 0925 stands later in the table.
        {"09253123456", "Sun Cellular"},
        {"09173123456", "Globe"},
        // A Globe prefix with a Smart entry further inside the digits.
        {"09171230999", "Smart"},
        {"12309221111", "Sun Cellular"},
        {"0917123456", "Globe"},  // ten digits still name a network
        {"12345678901", std::nullopt},
        {"0900", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [number, network] : cases) EXPECT_EQ(MobileReloadScreen::networkOf(number), network) << number;
}

// Since a later entry beats an earlier one, the order of the table is part of its meaning, and
// moving an entry can rename numbers.
TEST(NetworkPrefixes, TableHoldsTheThreeNetworksAsContiguousGroups)
{
    const auto& table = MobileReloadScreen::prefixes();
    std::vector<std::string_view> groups;
    int fiveDigit = 0;
    for (const auto& entry : table) {
        // A name is added only where the network changes. A network split into two runs would
        // appear twice and fail the comparison below.
        if (groups.empty() || groups.back() != entry.network) groups.push_back(entry.network);
        fiveDigit += entry.digits.size() == 5;
        EXPECT_TRUE(entry.digits.size() == 4 || entry.digits.size() == 5) << entry.digits;
    }
    EXPECT_EQ(groups, (std::vector<std::string_view>{"Globe", "Smart", "Sun Cellular"}));
    EXPECT_EQ(fiveDigit, 9);
    // Two five-digit entries are pinned to their index, so an insertion or removal further up
    // shows here.
    EXPECT_EQ(table[20].digits, "09173");
    EXPECT_EQ(table[62].digits, "09258");
}

// Puts the screen and a hidden PIN prompt on the stage and scripts a PIN that is accepted and a
// load that succeeds. Tests that need another outcome script the same path again before they
// proceed.
class MobileReloadScreenTest : public testsupport::MobileLoadFixture {
protected:
    void SetUp() override
    {
        MobileLoadFixture::SetUp();
        prompt = testsupport::ToolkitStage::create<PinValidator>("PinValidator");
        prompt->setVisible(false);
        shell->stage().addChildAt(prompt, 0);
        screen = MobileReloadScreen::make();
        screen->setY(Globals::topBarHeight);
        // Also inserted at index 0, so the screen comes before the prompt in the stage's child
        // order.
        shell->stage().addChildAt(screen, 0);
        server.answer(validatePath, 200, pinAccepted);
        server.answer(reloadPath, 200, "Your load of P500 to 09171234567 has been processed.");
    }

    void TearDown() override
    {
        // The parent is looked up first because a test may take the screen off the stage itself.
        if (screen->parent()) screen->parent()->removeChild(screen.get());
        MobileLoadFixture::TearDown();
    }

    ReloadAmountList& list() const { return screen->amountList(); }
    ReloadAmountItem& item(const char* name) const { return list().part<ReloadAmountItem>(name); }

    // Types into the number field as the keyboard does, after the press that clears it.
    void typeNumber(const std::string& number)
    {
        shell->press(screen->phoneNumber());
        shell->release(testsupport::ToolkitStage::centreOf(screen->phoneNumber()));
        // The press clears only the placeholder. Selecting the whole text makes a second call
        // replace the earlier number instead of adding to it, and an empty string empties the
        // field.
        screen->phoneNumber().setSelection(0, screen->phoneNumber().length());
        screen->phoneNumber().insertText(number);
    }
    // Proceeds and answers the PIN prompt with `pin`.
    void proceedWithPin(const std::string& pin)
    {
        shell->press(list().proceedButton());
        // Holds only if the field has eleven characters; with any other length the screen shows a
        // message and the prompt gets no action.
        ASSERT_TRUE(prompt->hasPendingAction());
        prompt->field().setText(pin);
        prompt->confirm();
        // The PIN check is a request of its own. Its answer and one more frame are awaited so that
        // callers can read the dialog that follows.
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
    }
    int loadRequests() const { return server.count(reloadPath); }

    std::shared_ptr<PinValidator> prompt;
    std::shared_ptr<MobileReloadScreen> screen;
};

TEST_F(MobileReloadScreenTest, NumberNamesItsNetworkAndUnknownDigitsChangeNothing)
{
    EXPECT_EQ(screen->phoneNumber().text(), MobileReloadScreen::placeholder);
    EXPECT_FALSE(list().visible());

    // Comes first because the list stays once shown: after any known prefix, the hidden state
    // could no longer be checked.
    typeNumber("1234");
    EXPECT_FALSE(list().visible()) << "no network, no list";
    typeNumber("0918");
    EXPECT_TRUE(list().visible());
    EXPECT_EQ(list().header().text(), "Select load amount: (Smart)");
    typeNumber("09253123456");
    EXPECT_EQ(list().header().text(), "Select load amount: (Sun Cellular)");
    typeNumber("5555");
    EXPECT_TRUE(list().visible()) << "a list once shown stays";
    EXPECT_EQ(list().header().text(), "Select load amount: (Sun Cellular)");
}

TEST_F(MobileReloadScreenTest, PressOnTheFieldClearsOnlyThePlaceholder)
{
    shell->press(screen->phoneNumber());
    EXPECT_EQ(screen->phoneNumber().text(), "");
    screen->phoneNumber().insertText("0917");
    // The second press finds typed digits instead of the placeholder and must leave them alone.
    shell->press(screen->phoneNumber());
    EXPECT_EQ(screen->phoneNumber().text(), "0917");
}

TEST_F(MobileReloadScreenTest, AmountsReadInPesosAndThePressedOneAloneIsSelected)
{
    typeNumber("09171234567");
    const char* names[] = {"p200", "p300", "p400", "p500", "p1000"};
    const char* labels[] = {"200 php", "300 php", "400 php", "500 php", "1000 php"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(item(names[i]).part<platform::TextField>("txtAmount").text(), labels[i]);
    EXPECT_EQ(list().selectedAmount(), "200") << "the first amount is selected from the start";

    shell->press(item("p1000"));
    EXPECT_EQ(list().selectedAmount(), "1000");
    for (const char* name : names) EXPECT_EQ(item(name).selected(), std::string(name) == "p1000") << name;
    shell->press(item("p300"));
    EXPECT_EQ(list().selectedAmount(), "300");

    // setSelected() changes just the one item, while a press also deselects the others. That is
    // how the test reaches none selected, which reads as "0", and two selected at once.
    for (ReloadAmountItem* each : list().items()) each->setSelected(false);
    EXPECT_EQ(list().selectedAmount(), "0");
    // With two shown selected, the first in the list's order counts.
    item("p1000").setSelected(true);
    // p400 is set after p1000 and still counts, as it stands earlier in the list.
    item("p400").setSelected(true);
    EXPECT_EQ(list().selectedAmount(), "400");
}

TEST_F(MobileReloadScreenTest, OnlyAnElevenCharacterNumberOpensThePinPrompt)
{
    // Ten, twelve and no characters: one too few, one too many, and empty.
    for (const char* number : {"0917123456", "091712345678", ""}) {
        SCOPED_TRACE(number);
        typeNumber(number);
        screen->proceed();
        EXPECT_EQ(dialogMessage(), MobileReloadScreen::invalidNumber);
        EXPECT_FALSE(prompt->hasPendingAction());
        // Closes the dialog so that the next round reads its own message.
        pressButton("btnOk");
    }
    // The placeholder itself is no number, even if it is put back.
    screen->phoneNumber().setText(MobileReloadScreen::placeholder);
    screen->proceed();
    EXPECT_EQ(dialogMessage(), MobileReloadScreen::invalidNumber);
    pressButton("btnOk");

    // Neither digits nor the network are checked.
    typeNumber("abcdefghijk");
    // Eleven letters pass, because the length is all that is checked before the prompt opens.
    screen->proceed();
    EXPECT_TRUE(prompt->hasPendingAction());
    EXPECT_EQ(prompt->label().text(), MobileReloadScreen::pinText);
}

TEST_F(MobileReloadScreenTest, AcceptedPinAndYesSendTheLoadRequestAndShowItsAnswer)
{
    typeNumber("09171234567");
    shell->press(item("p500"));
    proceedWithPin("2580");
    ASSERT_TRUE(dialog->isActive());
    EXPECT_EQ(dialogTitle(), "Confirm action");
    EXPECT_EQ(dialogMessage(),
              "Are you sure you want to buy P500 worth of load to 09171234567?\n\nThis action cannot be undone.");
    // The accepted PIN leads only to the question; the load request waits for the answer to it.
    EXPECT_EQ(loadRequests(), 0) << "nothing is bought before the yes";

    pressButton("btnOption1");
    ASSERT_TRUE(waitForRequests());
    shell->frames(1);
    const auto sent = server.requests();
    // The whole string is compared, so the order of the parameters counts too. The amount goes out
    // as the bare 500, without the P the question shows.
    const std::string expected = reloadPath + "?srcMobileNumbers=" + sim +
                                 "&AmountToLoad=500&NumberToLoad=09171234567&varRRN=" + Settings::reloadReference() +
                                 "&IsFromApp=true";
    // The PIN check is among the recorded requests as well, so the expected one is searched for in
    // the whole list.
    EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << sent.back();
    EXPECT_EQ(dialogMessage(), "Your load of P500 to 09171234567 has been processed.");
}

TEST_F(MobileReloadScreenTest, RefusedPinOrNoBuysNothing)
{
    typeNumber("09171234567");
    // Replaces the accepting answer from SetUp; the accepting one is put back below for the round
    // that ends with No.
    server.answer(validatePath, 200, pinRefused);
    proceedWithPin("1111");
    EXPECT_NE(dialogTitle(), "Confirm action");
    pressButton("btnOk");
    prompt->cancel();

    server.answer(validatePath, 200, pinAccepted);
    proceedWithPin("2580");
    EXPECT_EQ(dialogTitle(), "Confirm action");
    pressButton("btnOption2");
    // Waiting first gives a load request sent in spite of the No time to arrive, so that the zero
    // below means something.
    ASSERT_TRUE(waitForRequests());
    EXPECT_FALSE(dialog->isActive());
    EXPECT_EQ(loadRequests(), 0);
}

TEST_F(MobileReloadScreenTest, EmptyAnswerGetsTheCustomerCareMessageAndFailureTheConnectionMessage)
{
    struct Case {
        int status;
        const char* body;
        std::string message;
    };
    // An answer of only white space counts as empty, and any other text is shown as it came, tags
    // included. With status 500 the body is not shown.
    const Case cases[] = {
        {200, "", MobileReloadScreen::customerCareMessage()},
        {200, " \n ", MobileReloadScreen::customerCareMessage()},
        {200, "<Refusal>Daily limit reached</Refusal>", "<Refusal>Daily limit reached</Refusal>"},
        {500, "Internal error", MobileReloadScreen::noConnection},
    };
    // Typed once for all four rounds, as the number stays in the field after each load.
    typeNumber("09221234567");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.answer(reloadPath, c.status, c.body);
        proceedWithPin("2580");
        pressButton("btnOption1");
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
        EXPECT_EQ(dialogMessage(), c.message);
        pressButton("btnOk");
    }
    // The message is checked at both ends: the fixed prefix and the details from Settings.
    EXPECT_TRUE(MobileReloadScreen::customerCareMessage().starts_with(MobileReloadScreen::customerCarePrefix));
    EXPECT_TRUE(MobileReloadScreen::customerCareMessage().ends_with(Settings::customerCareDetails()));
}

TEST_F(MobileReloadScreenTest, RemovedScreenNoLongerProceedsAndItsItemsNoLongerSelect)
{
    // With a valid number in place, a press on the button would open the prompt, so the missing
    // action below can only come from the removal.
    typeNumber("09171234567");
    screen->parent()->removeChild(screen.get());
    // The fixture's pointer keeps the screen alive while it is off the stage. Putting it back lets
    // the presses land on the same objects, which shows that adding it again does not revive their
    // reactions.
    shell->stage().addChildAt(screen, 0);
    shell->press(list().proceedButton());
    EXPECT_FALSE(prompt->hasPendingAction());
    shell->press(item("p1000"));
    // Still the amount selected from the start.
    EXPECT_EQ(list().selectedAmount(), "200");
}

}  // namespace
