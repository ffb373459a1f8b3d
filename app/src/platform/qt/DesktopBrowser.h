#pragma once

#include "platform/Services.h"

namespace platform {

// Opens http(s) addresses in the desktop's browser. With VELMORA_BROWSER_LOG=FILE set, the
// address is appended to FILE as a line instead, for tests and headless runs.
class DesktopBrowser : public Browser {
public:
    bool open(const std::string& url) override;

    // A well-formed absolute http or https address with a host.
    static bool isWebAddress(const std::string& url);
};

}  // namespace platform
