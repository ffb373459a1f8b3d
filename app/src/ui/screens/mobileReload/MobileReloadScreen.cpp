/*
 * Takes a phone number and an amount through checks to a load request. Typing runs the network
 * lookup, which only affects the header and the amount list; the network is not part of the
 * request. The proceed button checks the number, then chains the PIN prompt, the yes/no question
 * and the request, each started from the callback of the one before. Number and amount travel
 * along that chain as copies, and the later steps are static, so they do not depend on the screen
 * still being there.
 */
#include "ui/screens/mobileReload/MobileReloadScreen.h"

#include "AnimatedButton.h"
#include "Globals.h"
#include "ReloadAmountList.h"
#include "Settings.h"
#include "network/MobileReloadApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/PinValidator.h"

#include <algorithm>
#include <cctype>

using platform::Event;
using platform::EventType;

namespace {

namespace Param = MobileReloadApi::Param;

constexpr std::string_view kGlobe = "Globe";
constexpr std::string_view kSmart = "Smart";
constexpr std::string_view kSun = "Sun Cellular";

// The size 63 is repeated in the header and must change together with the rows. Too few rows would
// still compile and leave entries with empty digits, which are found in every number and would
// replace the real network with an empty name.
constexpr std::array<MobileReloadScreen::NetworkPrefix, 63> kPrefixes = {{
    {"0937", kGlobe},  {"0996", kGlobe},  {"0973", kGlobe},  {"0974", kGlobe},  {"0915", kGlobe},  {"0917", kGlobe},
    {"0945", kGlobe},  {"0956", kGlobe},  {"0977", kGlobe},  {"0994", kGlobe},  {"0995", kGlobe},  {"0817", kGlobe},
    {"0905", kGlobe},  {"0906", kGlobe},  {"0916", kGlobe},  {"0926", kGlobe},  {"0927", kGlobe},  {"0936", kGlobe},
    {"0976", kGlobe},  {"0997", kGlobe},  {"09173", kGlobe}, {"09175", kGlobe}, {"09176", kGlobe}, {"09178", kGlobe},
    {"09253", kGlobe}, {"09256", kGlobe}, {"09257", kGlobe}, {"0813", kSmart},  {"0908", kSmart},  {"0913", kSmart},
    {"0914", kSmart},  {"0918", kSmart},  {"0928", kSmart},  {"0947", kSmart},  {"0949", kSmart},  {"0970", kSmart},
    {"0981", kSmart},  {"0998", kSmart},  {"0999", kSmart},  {"0911", kSmart},  {"0907", kSmart},  {"0909", kSmart},
    {"0910", kSmart},  {"0912", kSmart},  {"0919", kSmart},  {"0921", kSmart},  {"0929", kSmart},  {"0989", kSmart},
    {"0920", kSmart},  {"0930", kSmart},  {"0938", kSmart},  {"0939", kSmart},  {"0922", kSun},    {"0923", kSun},
    {"0924", kSun},    {"0925", kSun},    {"0932", kSun},    {"0933", kSun},    {"0934", kSun},    {"0942", kSun},
    {"0943", kSun},    {"09255", kSun},   {"09258", kSun},
}};

void show(const std::string& message, const std::string& title = "")
{
    // With no dialog box set up the message is silently dropped.
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message, title);
}

bool blank(const std::string& text)
{
    // Empty text counts as blank, since all_of holds for an empty range. The unsigned parameter
    // matters because isspace is undefined for negative char values, which bytes of UTF-8 text can
    // be.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

const std::array<MobileReloadScreen::NetworkPrefix, 63>& MobileReloadScreen::prefixes()
{
    return kPrefixes;
}

std::optional<std::string_view> MobileReloadScreen::networkOf(std::string_view number)
{
    std::optional<std::string_view> network;
    // The loop runs to the end without stopping at a match, so a later entry overrides an earlier
    // one and reordering the table can change the result. For "09171234567" only "0917" occurs,
    // which gives Globe.
    for (const NetworkPrefix& entry : kPrefixes)
        if (number.find(entry.digits) != std::string_view::npos) network = entry.network;
    return network;
}

std::shared_ptr<MobileReloadScreen> MobileReloadScreen::make()
{
    return platform::LayoutLibrary::instance().create<MobileReloadScreen>(layoutName);
}

std::string MobileReloadScreen::confirmation(const std::string& amount, const std::string& number)
{
    return "Are you sure you want to buy P" + amount + " worth of load to " + number +
           "?\n\nThis action cannot be undone.";
}

std::string MobileReloadScreen::customerCareMessage()
{
    return customerCarePrefix + Settings::customerCareDetails();
}

void MobileReloadScreen::built()
{
    phoneNumber_ = &part<platform::TextField>("txtPhoneNumber");
    amountList_ = &part<ReloadAmountList>("reloadAmountList");
    phoneNumber_->setType(platform::TextField::Type::Input);
    // The placeholder is ordinary text in the field, so it has to be removed by hand. The
    // comparison keeps a number that was already typed when the field is pressed again.
    phoneNumber_->on(EventType::Press, [this](Event&) {
        if (phoneNumber_->text() == placeholder) phoneNumber_->setText("");
    });
    phoneNumber_->on(EventType::TextChange, [this](Event&) { detectNetwork(); });
}

void MobileReloadScreen::onAdded()
{
    setWidth(Globals::screenWidth);
    // Setting the width changes the horizontal scale; copying it to the vertical one keeps the
    // screen's proportions.
    setScaleY(scaleX());
    // Registered at each showing and taken off in onRemove, so that showing the screen again does
    // not make one press run proceed twice.
    proceedListener_ = amountList_->proceedButton().on(EventType::Press, [this](Event&) { proceed(); });
}

void MobileReloadScreen::onRemove()
{
    if (proceedListener_) amountList_->proceedButton().off(proceedListener_);
    proceedListener_ = 0;
    DisplayObject::onRemove();
}

// No match changes nothing: the header keeps its last network and the list stays shown.
void MobileReloadScreen::detectNetwork()
{
    const auto network = networkOf(phoneNumber_->text());
    if (!network) return;
    // The prefix ends in an open bracket, closed here: a Globe number gives "Select load amount:
    // (Globe)".
    amountList_->header().setText(headerPrefix + std::string(*network) + ")");
    amountList_->setVisible(true);
}

void MobileReloadScreen::proceed()
{
    const std::string number = phoneNumber_->text();
    if (number == placeholder || phoneNumber_->length() != static_cast<int>(numberLength)) {
        show(invalidNumber);
        return;
    }
    // The number and amount checked here are the ones bought, whatever happens meanwhile.
    const std::string amount = amountList_->selectedAmount();
    // Without a PIN validator the purchase ends here; no path goes on to the request unchecked.
    if (!Globals::pinValidator) return;
    // The outer callback runs after the PIN and only asks the question; the request is sent from
    // the inner one, after a yes. Both capture the strings by value because they run after proceed
    // has returned.
    Globals::pinValidator->validate(
        [amount, number] {
            if (Globals::dialogBox)
                Globals::dialogBox->yesNo(
                    confirmation(amount, number), [amount, number] { sendLoadRequest(amount, number); }, {},
                    confirmTitle);
        },
        pinText);
}

void MobileReloadScreen::sendLoadRequest(const std::string& amount, const std::string& number)
{
    // An answer of whatever content goes to showAnswer, while a failed connection shows a fixed
    // text and ignores the error it is handed.
    Globals::httpGet(
        Globals::APIBASE + std::string(MobileReloadApi::VerifyLoadRequest), showAnswer,
        [](const std::string&) { show(noConnection); }, loadingText,
        {{std::string(Param::srcMobileNumbers), Globals::smsNumber},
         {std::string(Param::AmountToLoad), amount},
         {std::string(Param::NumberToLoad), number},
         {std::string(Param::varRRN), Settings::reloadReference()},
         {std::string(Param::IsFromApp), "true"}},
        true);
}

// The service's answer is shown as it comes, success or refusal alike; an answer with nothing
// to read would be an empty box, so it gets the customer-care message instead.
void MobileReloadScreen::showAnswer(const std::string& answer)
{
    // An answer of spaces or line breaks alone also counts as having nothing to read.
    show(blank(answer) ? customerCareMessage() : answer);
}
