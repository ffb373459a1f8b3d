#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What a parameter of an operation names.
enum class Names {
    ControlId,
    SimNumber,
    Application,  // a subscription id; it names the person who applied
};

// Whom a signed-in person may name in it.
enum class Allows {
    Self,            // only themselves
    SelfOrRelation,  // themselves, or their crew member or allottee
    Relation,        // only their crew member or one of their allottees
};

struct ParameterRule {
    std::string_view name;  // a query parameter, or a form field of a multipart POST
    Names names;
    Allows allows;
};

struct AccessRule {
    std::string path;   // as the services register it; a trailing '/' stands for a prefix
    bool open = false;  // served without a session; a token sent along is ignored
    std::vector<ParameterRule> parameters;
    // The operation reads the session in its own statement (SessionGuard::checkWithin), so a
    // request costs the store one read; the router's check leaves it to the operation.
    bool sessionInOperation = false;
};

// Who may call each operation of the server root, in one table.
class AccessRules {
public:
    static const std::vector<AccessRule>& all();
};

}  // namespace velmora
