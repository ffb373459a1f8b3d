#include "ui/PinValidator.h"

#include "Globals.h"
#include "Settings.h"
#include "network/AnswerReader.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/SoftNumpad.h"

using platform::Event;
using platform::EventType;
using platform::TextField;

namespace {

namespace Api = CrewRecordsApi;

constexpr int pinLength = 4;

void say(const std::string& message)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message);
}

void dismissNumpad()
{
    if (Globals::softNumpad) Globals::softNumpad->dismiss();
}

std::string crewRecords(std::string_view operation)
{
    return Globals::VRDSAPIURL + std::string(operation);
}

}  // namespace

PinValidator::PinValidator()
{
    Globals::pinValidator = this;
}

PinValidator::~PinValidator()
{
    if (Globals::pinValidator == this) Globals::pinValidator = nullptr;
}

namespace {
platform::Container* gPrivateHost = nullptr;
}  // namespace

void PinValidator::setPrivateHost(platform::Container* host)
{
    gPrivateHost = host;
}

platform::Container* PinValidator::privateHost()
{
    return gPrivateHost;
}

std::shared_ptr<PinValidator> PinValidator::createPrivate()
{
    PinValidator* const shared = Globals::pinValidator;
    auto prompt = platform::LayoutLibrary::instance().create<PinValidator>("PinValidator");
    Globals::pinValidator = shared;
    return prompt;
}

void PinValidator::built()
{
    label_ = &part<TextField>("txtLabel");
    field_ = &part<TextField>("txtSmsCode");
    field_->setType(TextField::Type::Input);
    field_->setDigitsOnly(true);
    field_->on(EventType::Press, [this](Event&) { showNumpad(); });
    field_->on(EventType::EnterKey, [this](Event&) { confirm(); });
    part("btnConfirm").on(EventType::Press, [this](Event&) { confirm(); });
    part("btnCancel").on(EventType::Press, [this](Event&) { cancel(); });
    setVisible(false);
}

void PinValidator::validate(std::function<void()> returnFunction, const std::string& strMessage)
{
    open([f = std::move(returnFunction)](const Params*) { f(); }, std::nullopt, strMessage);
}

void PinValidator::validate(std::function<void(const Params&)> returnFunction, Params returnFunctionParams,
                            const std::string& strMessage)
{
    open([f = std::move(returnFunction)](const Params* params) { f(*params); }, std::move(returnFunctionParams),
         strMessage);
}

void PinValidator::open(Action action, std::optional<Params> params, const std::string& strMessage)
{
    label_->setText(strMessage);
    field_->setText(placeholder);
    field_->setDisplayAsPassword(true);
    setVisible(true);
    returnFunction_ = std::move(action);
    returnFunctionParams_ = std::move(params);
    showNumpad();
}

void PinValidator::showNumpad()
{
    if (field_->text() == placeholder) field_->setText("");
}

bool PinValidator::changeMode() const
{
    return label_->text() == changeModeText;
}

void PinValidator::confirm()
{
    const std::string pin = field_->text();
    if (changeMode())
        confirmNewPin(pin);
    else
        confirmPin(pin);
}

void PinValidator::confirmPin(const std::string& pin)
{
    if (field_->length() != pinLength) return say("Please enter your 4-digit PIN code");
    std::weak_ptr<platform::Element> self = weak_from_this();
    Globals::httpGet(
        crewRecords(Api::GetValidatePIN),
        [self](const std::string& answer) {
            if (auto alive = std::static_pointer_cast<PinValidator>(self.lock())) alive->onPinAnswer(answer);
        },
        [](const std::string&) {
            say("Unable to connect to Corvalen servers. Please check your connection and try again.");
        },
        "Processing request...",
        {{std::string(Api::Param::simsource), Globals::smsNumber}, {std::string(Api::Param::pin), pin}}, true);
}

void PinValidator::onPinAnswer(const std::string& answer)
{
    const AnswerReader reader(answer);
    // An unreadable answer is no acceptance: it is handled as a refused PIN.
    if (!reader.ok() || reader.root().child("response").text() != "true") {
        say("Invalid PIN.");
        dismissNumpad();
        close();
        return;
    }
    // Compared with the field as it is now: the answer belongs to the latest confirm.
    if (field_->text() == Settings::factoryDefaultPin()) {
        say("Please update your PIN number first before proceeding with the transaction");
        label_->setText(changeModeText);
        field_->setText(placeholder);
        // The field may still have the focus: typing then replaces the placeholder.
        field_->setSelection(0, field_->length());
        return;
    }
    runAction();
}

void PinValidator::confirmNewPin(const std::string& pin)
{
    if (pin == Settings::factoryDefaultPin()) return say(changeModeText);
    if (field_->length() != pinLength) return say("Your new PIN number must be exactly 4 digits in length");
    std::weak_ptr<platform::Element> self = weak_from_this();
    Globals::httpGet(
        crewRecords(Api::UpdatePIN),
        [self](const std::string& answer) {
            if (auto alive = std::static_pointer_cast<PinValidator>(self.lock())) alive->onNewPinAnswer(answer);
        },
        [](const std::string&) {
            say("Unable to connect to Corvalen Servers. Please check your network connection and try again.");
        },
        "Updating your PIN...",
        {{std::string(Api::Param::simsource), Globals::smsNumber}, {std::string(Api::Param::pincode), pin}}, true);
}

// Any answer means the change was stored, except a refusal that gives its reason: showing
// that is better than a change the user takes for done. Closed like a refused PIN, so the next
// guarded action starts with a fresh check.
void PinValidator::onNewPinAnswer(const std::string& answer)
{
    const AnswerReader reader(answer);
    const std::string reason =
        reader.root().child("response").text() == "true" ? "" : reader.root().child("message").text();
    if (reason.empty()) return runAction();
    say(reason);
    dismissNumpad();
    close();
}

void PinValidator::runAction()
{
    // Taken before it runs: a second answer (a confirm pressed twice) finds nothing to run,
    // so a guarded action such as a purchase never happens twice.
    Action action = std::move(returnFunction_);
    std::optional<Params> params = std::move(returnFunctionParams_);
    close();
    if (action) action(params ? &*params : nullptr);
    dismissNumpad();
}

void PinValidator::cancel()
{
    dismissNumpad();
    close();
}

void PinValidator::close()
{
    returnFunction_ = nullptr;
    returnFunctionParams_.reset();
    setVisible(false);
    // A hidden prompt keeps no focus, so the keyboard does not stay up over what comes next.
    if (auto* st = stage(); st && st->focus() == field_) st->setFocus(nullptr);
}
