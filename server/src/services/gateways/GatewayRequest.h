#pragma once

#include "services/gateways/GatewayUrl.h"

#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// What one attempt came to: the gateway's status, or, when no answer came, why (status 0).
struct GatewayAnswer {
    int status = 0;
    std::string error;
};

// One POST to an outside gateway on a fresh connection, over TLS with the peer's certificate and
// name checked when the address is https. The whole attempt (connect, handshake, request and
// answer) has one deadline, so a gateway that hangs costs at most the time-out.
class GatewayRequest {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    GatewayRequest(GatewayUrl url, std::chrono::milliseconds timeout);
    [[nodiscard]] GatewayAnswer post(const Headers& headers, const std::string& body);

private:
    GatewayUrl url_;
    std::chrono::milliseconds timeout_;
    boost::asio::ssl::context tls_;
};

}  // namespace velmora
