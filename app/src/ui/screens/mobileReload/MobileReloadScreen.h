#pragma once
// Buying prepaid mobile load for any phone number. The user types the 11-digit number; the
// screen names its network from the prefix table and shows the amounts; proceeding asks for
// the PIN, then for a yes, then sends the load request and shows the service's answer as it
// comes. Nothing is stored: the screen holds the number and the amount while it is shown.

#include "DisplayObject.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ReloadAmountList;
namespace platform {
class TextField;
}

class MobileReloadScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "MobileReloadScreen";
    static constexpr const char* placeholder = "11-digit phone #";
    static constexpr const char* headerPrefix = "Select load amount: (";
    static constexpr const char* invalidNumber = "Please specify a valid 11-digit phone number";
    static constexpr const char* pinText =
        "For security reasons, please enter your PIN number to complete this transaction.";
    static constexpr const char* confirmTitle = "Confirm action";
    static constexpr const char* loadingText = "Processing request...";
    static constexpr const char* noConnection =
        "Unable to connect to Corvalen servers. Please check your connection and try again.";
    static constexpr const char* customerCarePrefix =
        "Sorry if load request could not be processed as of this moment. Kindly try again once your first "
        "allotment has been processed. For inquiries. you may contact our customercare hotline; ";
    static constexpr std::size_t numberLength = 11;

    struct NetworkPrefix {
        std::string_view digits;
        std::string_view network;
    };
    // Grouped by network; the order decides between entries that both occur in a number.
    static const std::array<NetworkPrefix, 63>& prefixes();
    // The network of the last entry, in table order, whose digits occur anywhere in `number`.
    static std::optional<std::string_view> networkOf(std::string_view number);

    static std::shared_ptr<MobileReloadScreen> make();

    // The question asked once the PIN has been accepted.
    static std::string confirmation(const std::string& amount, const std::string& number);
    static std::string customerCareMessage();

    // The purchase steps of the proceed button.
    void proceed();

    platform::TextField& phoneNumber() const { return *phoneNumber_; }
    ReloadAmountList& amountList() const { return *amountList_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    void detectNetwork();
    static void sendLoadRequest(const std::string& amount, const std::string& number);
    static void showAnswer(const std::string& answer);

    platform::TextField* phoneNumber_ = nullptr;
    ReloadAmountList* amountList_ = nullptr;
    platform::ListenerId proceedListener_ = 0;
};
