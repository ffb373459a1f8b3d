#pragma once

#include "console/ConsoleContext.h"

namespace velmora {

// Signing in and out of the console.
class SignInPages {
public:
    static constexpr std::string_view kFormCookie = "velmora_signin";

    explicit SignInPages(ConsoleContext& context);
    void addRoutes();

private:
    Response show(const Request& request) const;
    Response signIn(const Request& request) const;
    Response signOut(const StaffRequest& request) const;

    ConsoleContext& context_;
};

}  // namespace velmora
