/*
 * Decides for each request whether its session and the people it names fit the access rule of its
 * route. The constructor indexes the rules by route key; check() and checkWithin() find the rule
 * and share checkRule(), differing in who reads the session. That step authenticates first and
 * then tests the listed parameters one by one, asking the store only when the session alone cannot
 * settle the matter. Refusals leave as HttpError, mistakes in the wiring as std::logic_error.
 */
#include "services/access/SessionGuard.h"

#include "http/HttpError.h"
#include "http/MultipartForm.h"
#include "http/Router.h"
#include "services/rules/People.h"

#include <strings.h>
#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace velmora {

namespace {

constexpr std::string_view kBearer = "Bearer ";
constexpr std::string_view kSignInAgain = "Please sign in again.";

// True settles the matter without the store; false only means that it is still open, not that
// access is refused. The test for an empty SIM number keeps a person without one from matching an
// empty value.
bool namesSelfDirectly(const Session& session, Names names, const std::string& value)
{
    switch (names) {
        case Names::ControlId:
            return value == session.controlId;
        case Names::SimNumber:
            return !session.simNumber.empty() && value == session.simNumber;
        case Names::Application:
            return false;  // only the store knows whose it is
    }
    return false;
}

}  // namespace

SessionGuard::SessionGuard(Store& store, Sessions& sessions) : store_(store), sessions_(sessions)
{
    // The pointers lead into the static table of AccessRules, which outlives the guard. Should two
    // rules share a route key, emplace keeps the first.
    for (const auto& rule : AccessRules::all()) byRoute_.emplace(Router::routeKey(rule.path), &rule);
}

void SessionGuard::requireRulesFor(const std::vector<std::string>& routes) const
{
    for (const auto& route : routes) {
        if (!byRoute_.contains(route))
            throw std::logic_error("no access rule for " + route + "; add one to AccessRules");
    }
    for (const auto& [route, rule] : byRoute_) {
        if (std::find(routes.begin(), routes.end(), route) == routes.end())
            throw std::logic_error("the access rule for " + rule->path + " names no route");
    }
}

// The size test also refuses "Bearer " with nothing after it; "bearer abc" yields the token "abc".
// A missing header and an unknown or expired token get the same answer.
Session SessionGuard::authenticate(const std::string& authorization, const Sessions::Read& read)
{
    // The scheme's name is case-insensitive; the token is what follows it.
    if (authorization.size() <= kBearer.size() ||
        strncasecmp(authorization.c_str(), kBearer.data(), kBearer.size()) != 0)
        throw HttpError(401, std::string(kSignInAgain));
    auto session = sessions_.resolve(authorization.substr(kBearer.size()), read);
    if (!session) throw HttpError(401, std::string(kSignInAgain));
    return *session;
}

// A route without a rule is an error rather than a pass, so a forgotten entry cannot open an
// operation.
const AccessRule& SessionGuard::ruleOf(std::string_view route) const
{
    const auto found = byRoute_.find(route);
    if (found == byRoute_.end()) throw std::logic_error("no access rule for " + std::string(route));
    return *found->second;
}

void SessionGuard::check(const Request& request, std::string_view route)
{
    const AccessRule& rule = ruleOf(route);
    if (rule.sessionInOperation) return;
    checkRule(rule, request,
              [this](const std::string& digest, std::int64_t usedSince) { return store_.session(digest, usedSince); });
}

void SessionGuard::checkWithin(const Request& request, std::string_view route, const Sessions::Read& read)
{
    const AccessRule& rule = ruleOf(route);
    // Keeps the two entry points apart: a rule without the flag is already checked in full by
    // check().
    if (!rule.sessionInOperation)
        throw std::logic_error("the access rule for " + rule.path + " does not leave the session to its operation");
    checkRule(rule, request, read);
}

// The order fixes the answers: an open rule needs no session, and a bad session gives 401 before
// any parameter can give 403. The body is parsed only if the rule lists parameters.
void SessionGuard::checkRule(const AccessRule& rule, const Request& request, const Sessions::Read& read)
{
    if (rule.open) return;
    const Session session = authenticate(request.authorization, read);
    if (rule.parameters.empty()) return;
    std::optional<MultipartForm> form;
    if (request.method == "POST") form = MultipartForm::parse(request.contentType, request.body);
    // Refers into `form` for a POST and into the request otherwise, so `form` must live as long as
    // the loop.
    const QueryParams& params = form ? form->fields() : request.params;
    for (const auto& parameter : rule.parameters) {
        // An empty or missing value names nobody; the operation refuses it if it needs one.
        const std::string value = params.value(parameter.name);
        if (!value.empty()) checkParameter(session, parameter, value);
    }
}

void SessionGuard::checkParameter(const Session& session, const ParameterRule& rule, const std::string& value)
{
    // The frequent case, the person's own id or SIM number, needs no read.
    if (rule.allows != Allows::Relation && namesSelfDirectly(session, rule.names, value)) return;
    const auto refuse = [&rule] {
        throw HttpError(403, "This account may not act for the person named in " + std::string(rule.name) + ".");
    };
    // Handles control ids that may name a relation. An unknown person is left to the operation.
    // One's own id gets this far only under Relation and is refused; another's passes only if
    // linked.
    if (rule.names == Names::ControlId && rule.allows != Allows::Self) {
        // Whether the person exists and is linked to the session's, in one read instead of three.
        const Correspondents pair = store_.correspondents(session.controlId, value);
        if (!pair.recipientKnown) return;
        const bool self = value == session.controlId;
        if (self ? rule.allows == Allows::Relation : !pair.linked) refuse();
        return;
    }
    // What remains are SIM numbers, applications and control ids limited to Self. If application
    // 42 belongs to 5001, a session of 5001 passes under Self and one of 5002 gets 403.
    const auto person = personNamed(rule.names, value);
    if (!person) return;
    const bool self = *person == session.controlId;
    const bool allowed = self ? rule.allows != Allows::Relation
                              : rule.allows != Allows::Self && People::linked(store_, session.controlId, *person);
    if (!allowed) refuse();
}

std::optional<std::string> SessionGuard::personNamed(Names names, const std::string& value)
{
    switch (names) {
        case Names::ControlId:
            if (const auto user = store_.userByControlId(value)) return user->controlId;
            return std::nullopt;
        case Names::SimNumber:
            if (const auto user = store_.userBySim(value)) return user->controlId;
            return std::nullopt;
        case Names::Application: {
            std::int64_t id = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), id);
            // The whole value must be a number: "42x" or one too large for 64 bits names nobody.
            if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
            if (const auto subscription = store_.subscription(id)) return subscription->controlId;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace velmora
