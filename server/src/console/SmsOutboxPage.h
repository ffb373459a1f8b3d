#pragma once

#include "console/ConsoleContext.h"

#include <filesystem>

namespace velmora {

// The texts the demo SMS gateway wrote, newest first; a real gateway keeps no outbox here.
class SmsOutboxPage {
public:
    static constexpr std::size_t kShownLines = 200;

    SmsOutboxPage(ConsoleContext& context, std::filesystem::path outbox);
    void addRoutes();

private:
    Response show(const StaffRequest& request) const;

    ConsoleContext& context_;
    std::filesystem::path outbox_;
};

}  // namespace velmora
