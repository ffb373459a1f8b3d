#pragma once
// The app's configuration: built-in defaults, overridden by settings.ini in the data
// directory, then by the host's command line (--server). No value is ever logged.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class Settings {
public:
    Settings() = delete;

    // Resets to the built-in defaults, then reads `iniText` (key = value lines; '#' or ';'
    // comments; [sections] ignored) over them. Unknown keys are kept for forward compatibility.
    static void load(std::string_view iniText);
    static void set(const std::string& key, std::string value);
    static const std::string& get(const std::string& key);
    static int getInt(const std::string& key);

    // The named settings.
    static const std::string& serverRoot();  // scheme, host and a closing "/"
    // The built-in key of databases from before keys per install: only to open and re-key them.
    static const std::string& databaseKey();        // 16 characters
    static const std::string& factoryDefaultPin();  // 4 digits
    static const std::string& reloadReference();    // 28 digits, sent with every load request
    static const std::string& accountCreationUrl();
    static const std::string& privacyPolicyUrl();  // ends in "/page/privacy-policy"
    // An address without a scheme lies on the server root.
    static std::string velmoraTeamAvatarUrl();
    static const std::string& customerCareDetails();
    static int requestTimeoutMs();   // silence between bytes
    static int requestDeadlineMs();  // a whole request
    // An upload of `bodyBytes` gets both plus the body's time at the lowest rate it is waited
    // for: the body leaves the app far faster than a slow link carries it, and the answer only
    // comes once the link has.
    static int uploadTimeoutMs(std::size_t bodyBytes);
    static int uploadDeadlineMs(std::size_t bodyBytes);
    static int maxAnswerBytes();

private:
    static std::map<std::string, std::string>& values();
    static int defaultInt(const std::string& key);
    static int plusTransit(int ms, std::size_t bodyBytes);
};
