#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A request the server refuses: the status and a short plain reason for the answer body.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& reason) : std::runtime_error(reason), status_(status) {}
    [[nodiscard]] int status() const { return status_; }

private:
    int status_;
};

}  // namespace velmora
