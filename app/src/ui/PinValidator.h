#pragma once
// The PIN gate in front of sensitive actions. A caller hands it an action and an instruction;
// the prompt asks for the 4-digit PIN, has the crew-records server check it, and runs the
// action only once the server accepts it. An accepted factory-default PIN first forces a new
// PIN, and the action runs after the server has answered the change.
//
// The mode follows the label: change mode exactly while it reads changeModeText.
//
// The shared prompt comes from the screen container's layout and registers itself as
// Globals::pinValidator when it is built; the help screen's private prompt is made with
// createPrivate() and leaves the shared one registered.
//
//   Globals::pinValidator->validate([] { showPayslip(); }, "Please enter your 4-digit pin to view your payslip");
//   Globals::pinValidator->validate([](const PinValidator::Params& p) { load(p[0]); }, {"09171234567"}, text);

#include "platform/display/Symbol.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class TextField;
}

class PinValidator : public platform::Symbol {
public:
    using Params = std::vector<std::string>;

    static constexpr const char* placeholder = "Enter PIN here";
    static constexpr const char* changeModeText = "Please enter a new 4-digit PIN number";

    PinValidator();
    ~PinValidator() override;

    // A prompt of the layout's "PinValidator" that does not replace the shared one.
    static std::shared_ptr<PinValidator> createPrivate();
    // Where a private prompt goes to lie above the module screens, as the shared one does:
    // the main container, which installs itself; nullptr without it.
    static void setPrivateHost(platform::Container* host);
    static platform::Container* privateHost();

    // Opens the prompt (or re-opens it, replacing label, field and action) with an empty field.
    // The action runs with no argument...
    void validate(std::function<void()> returnFunction, const std::string& strMessage = "");
    // ...or with the list it was given.
    void validate(std::function<void(const Params&)> returnFunction, Params returnFunctionParams,
                  const std::string& strMessage = "");

    // The field rule: a field that holds exactly the placeholder is cleared.
    void showNumpad();
    void confirm();
    void cancel();

    bool changeMode() const;
    bool hasPendingAction() const { return static_cast<bool>(returnFunction_); }
    platform::TextField& label() const { return *label_; }
    platform::TextField& field() const { return *field_; }

protected:
    void built() override;

private:
    using Action = std::function<void(const Params*)>;

    void open(Action action, std::optional<Params> params, const std::string& strMessage);
    void confirmPin(const std::string& pin);
    void confirmNewPin(const std::string& pin);
    void onPinAnswer(const std::string& answer);
    void onNewPinAnswer(const std::string& answer);
    void runAction();
    void close();

    platform::TextField* label_ = nullptr;
    platform::TextField* field_ = nullptr;
    Action returnFunction_;
    std::optional<Params> returnFunctionParams_;
};
