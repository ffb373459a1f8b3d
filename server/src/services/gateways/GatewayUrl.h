#pragma once

#include <string>

namespace velmora {

// The address of an outside gateway, checked once at start. Plain http is taken only for a
// loopback host: anywhere else the bearer secret and the texts would cross the network readable.
struct GatewayUrl {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;

    // Throws std::invalid_argument saying what is wrong with the address.
    static GatewayUrl parse(const std::string& text);
    // scheme://host:port, for the log: the path may carry an account name.
    [[nodiscard]] std::string shown() const;
};

}  // namespace velmora
