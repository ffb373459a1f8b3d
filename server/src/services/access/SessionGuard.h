#pragma once

#include "http/Request.h"
#include "services/access/AccessRules.h"
#include "services/access/Sessions.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The one check of who may call what, run by the router before every handler. An open
// operation passes as it is. Any other needs a live session token (else 401), and each
// parameter its rule lists must name the session's person or, where the rule allows, a
// relation of theirs (else 403). A parameter that names nobody is left to the operation,
// which answers that as it always has.
class SessionGuard {
public:
    SessionGuard(Store& store, Sessions& sessions);

    // The router's check; it passes a rule whose operation reads the session itself.
    void check(const Request& request, std::string_view route);
    // The whole check of such an operation, the session read by `read`, whose statement may
    // read the operation's answer too (kept only when this returns).
    void checkWithin(const Request& request, std::string_view route, const Sessions::Read& read);
    // Throws std::logic_error naming a route without a rule, or a rule without a route.
    void requireRulesFor(const std::vector<std::string>& routes) const;

private:
    [[nodiscard]] const AccessRule& ruleOf(std::string_view route) const;
    void checkRule(const AccessRule& rule, const Request& request, const Sessions::Read& read);
    [[nodiscard]] Session authenticate(const std::string& authorization, const Sessions::Read& read);
    void checkParameter(const Session& session, const ParameterRule& rule, const std::string& value);
    // The control id of the person a value names; nothing when it names nobody.
    [[nodiscard]] std::optional<std::string> personNamed(Names names, const std::string& value);

    Store& store_;
    Sessions& sessions_;
    std::map<std::string, const AccessRule*, std::less<>> byRoute_;
};

}  // namespace velmora
