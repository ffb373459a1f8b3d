/*
 * Keeps the configuration in one process-wide map of strings that starts as a copy of the built-in
 * defaults. Loading resets that map and passes each parsed line through set, so file values and
 * direct calls get the same treatment. The named getters read the map when called, so a later
 * change shows at the next call. Numbers are parsed on reading and fall back to the built-in
 * default when the text is not a whole number.
 */
#include "Settings.h"

#include <charconv>
#include <limits>

namespace {

// The defaults the app ships with. Deployments override them in settings.ini.
const std::map<std::string, std::string>& defaults()
{
    static const std::map<std::string, std::string> d = {
        {"server_root", "http://127.0.0.1:8080/"},
        {"database_key", "Vlm0r4-l0c4l-k3y"},
        {"factory_default_pin", "1234"},
        {"reload_reference", "1000000000000000000000000001"},
        {"account_creation_url", "https://velmora.example/account/create"},
        {"privacy_policy_url", "https://shop.velmora.example/page/privacy-policy"},
        {"velmora_team_avatar_url", "images/avatars/velmora-team.png"},
        {"customer_care_details", "(02) 8123 4567 local 201 to 205, mobile 0917 800 1234, or care@velmora.example."},
        {"request_timeout_ms", "30000"},
        // Above a pull the server holds for 25 s plus a slow link's round trips.
        {"request_deadline_ms", "60000"},
        // An upload's deadline grows by its body's time at this rate (bits a second): a quarter
        // of a 64 kbit/s ship's link, for retransmits and the link's other traffic.
        {"upload_min_rate_bps", "16000"},
        {"max_answer_bytes", "16777216"},
        // A PEM file of certificate authorities trusted beside the system's; none by default.
        {"trusted_certificates", ""},
    };
    return d;
}

// The result is a view into `s`, so it must not outlive that text. Stripping "\r" lets files with
// Windows line ends read the same.
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

// Filled on first use, so the getters work even before load has run.
std::map<std::string, std::string>& Settings::values()
{
    static std::map<std::string, std::string> v = defaults();
    return v;
}

void Settings::load(std::string_view iniText)
{
    values() = defaults();
    while (!iniText.empty()) {
        const auto eol = iniText.find('\n');
        // On a last line without a line break eol is npos, and substr then takes the rest.
        const auto line = trim(iniText.substr(0, eol));
        iniText = eol == std::string_view::npos ? std::string_view{} : iniText.substr(eol + 1);
        // Only a leading mark makes a comment: in "a = b # c" the value is "b # c".
        if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') continue;
        // The first "=" splits the line, so a value may itself contain "=". When a key occurs
        // twice, the later line wins.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const auto key = trim(line.substr(0, eq));
        if (!key.empty()) set(std::string(key), std::string(trim(line.substr(eq + 1))));
    }
}

void Settings::set(const std::string& key, std::string value)
{
    // Every address is built by appending to the root, so it must end in "/".
    if (key == "server_root" && !value.empty() && value.back() != '/') value += '/';
    values()[key] = std::move(value);
}

// An unknown key gives an empty string. The reference points into the shared map, so take a copy
// if the value must outlast a call to load or set.
const std::string& Settings::get(const std::string& key)
{
    static const std::string empty;
    const auto it = values().find(key);
    return it == values().end() ? empty : it->second;
}

int Settings::getInt(const std::string& key)
{
    const auto& text = get(key);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits an int: "30000ms" stops early, and empty text
    // fails, so both give the default.
    return ec != std::errc() || ptr != text.data() + text.size() ? defaultInt(key) : value;
}

// Reads the constant defaults, which overrides never touch. An unknown key or a default that is
// not numeric gives 0.
int Settings::defaultInt(const std::string& key)
{
    const auto it = defaults().find(key);
    int value = 0;
    if (it != defaults().end()) std::from_chars(it->second.data(), it->second.data() + it->second.size(), value);
    return value;
}

const std::string& Settings::serverRoot()
{
    return get("server_root");
}
const std::string& Settings::databaseKey()
{
    return get("database_key");
}
const std::string& Settings::factoryDefaultPin()
{
    return get("factory_default_pin");
}
const std::string& Settings::reloadReference()
{
    return get("reload_reference");
}
const std::string& Settings::accountCreationUrl()
{
    return get("account_creation_url");
}
const std::string& Settings::privacyPolicyUrl()
{
    return get("privacy_policy_url");
}
// Returned by value, unlike its neighbours, because the address may be joined here.
std::string Settings::velmoraTeamAvatarUrl()
{
    const auto& value = get("velmora_team_avatar_url");
    return value.find("://") == std::string::npos ? serverRoot() + value : value;
}
const std::string& Settings::customerCareDetails()
{
    return get("customer_care_details");
}
int Settings::requestTimeoutMs()
{
    return getInt("request_timeout_ms");
}
int Settings::requestDeadlineMs()
{
    return getInt("request_deadline_ms");
}
int Settings::maxAnswerBytes()
{
    return getInt("max_answer_bytes");
}

int Settings::uploadTimeoutMs(std::size_t bodyBytes)
{
    return plusTransit(requestTimeoutMs(), bodyBytes);
}
int Settings::uploadDeadlineMs(std::size_t bodyBytes)
{
    return plusTransit(requestDeadlineMs(), bodyBytes);
}

// Bytes times 8 bits times 1000 ms, over bits a second: 400,000 bytes at 16,000 bits a second add
// 200,000 ms, so a 30,000 ms limit becomes 230,000.
int Settings::plusTransit(int ms, std::size_t bodyBytes)
{
    int rate = getInt("upload_min_rate_bps");
    // A rate of zero or less would divide by zero or shorten the limit.
    if (rate <= 0) rate = defaultInt("upload_min_rate_bps");
    const long double total = ms + static_cast<long double>(bodyBytes) * 8000 / rate;
    // The sum is made in floating point and capped, since a huge body could exceed an int.
    return total >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(total);
}
