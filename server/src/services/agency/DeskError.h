#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A request of the agency's staff that cannot be done as asked (nobody of that id, a status
// that does not allow it, a bad value). The message is for the staff member to read and act on.
class DeskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velmora
