/*
 * Rewrites a raw query string for the log, splitting it at each ampersand and putting each name
 * through two checks: whether it has the shape of a name, then whether its value may appear.
 * Nothing is percent-decoded, so a name with an encoded character fails the first check.
 */
#include "http/LoggedQuery.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora {

namespace {

constexpr std::array<std::string_view, 14> kHarmless{
    "ack",
    "cash_out_payment_method",
    "category",
    "client_id",
    "contract_duration",
    "count",
    "handset_id",
    "id",
    "is_crew",
    "load_plan_id",
    "lock_in_period_id",
    "monthly_load_plan_id",
    "page_number",
    "wait",
};

// A name as a client might send it in place of a value ("?09171234567") is not shown either.
bool looksLikeName(std::string_view name)
{
    return !name.empty() && name.size() <= 40 && std::isalpha(static_cast<unsigned char>(name.front())) &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

bool LoggedQuery::valueMayShow(std::string_view name)
{
    // The match is exact and case-sensitive: `ID=5` is shown as `ID`.
    return std::find(kHarmless.begin(), kHarmless.end(), name) != kHarmless.end();
}

std::string LoggedQuery::shown(std::string_view query)
{
    std::string out;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = item.find('=');
        const std::string_view name = item.substr(0, eq);
        if (!out.empty()) out += '&';
        // For example, `id=5&text=hi&0917=x` becomes `id=5&text&_`. An empty item between two
        // ampersands gives `_` too.
        out += !looksLikeName(name) ? std::string_view("_") : valueMayShow(name) ? item : name;
    }
    return out;
}

}  // namespace velmora
