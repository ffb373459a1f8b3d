#pragma once

#include <string>

namespace velmora {

class SmsGateway {
public:
    virtual ~SmsGateway() = default;
    virtual void send(const std::string& simNumber, const std::string& text) = 0;
};

}  // namespace velmora
