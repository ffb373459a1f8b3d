#pragma once
// One payment of a statement of account: amount, date and details on three lines.

#include "platform/display/Symbol.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class SOAPaymentItem : public platform::Symbol {
public:
    static constexpr const char* layoutName = "SOAPaymentItem";

    static std::shared_ptr<SOAPaymentItem> make(const std::string& amount, const std::string& date,
                                                const std::string& details);

    platform::TextField& txtInfo() const { return *txtInfo_; }

protected:
    void built() override;

private:
    platform::TextField* txtInfo_ = nullptr;
};
