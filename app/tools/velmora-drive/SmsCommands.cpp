// velmora-drive commands that read the demo back-end's SMS outbox, so that a script signs in
// with the code a person would read on the phone.
//
//   type-sms-code [SIM]   types the newest code (sent to SIM, or to anyone) into the focused input
//
// The outbox is $VELMORA_SMS_OUTBOX, one text a line: "<time> to <SIM>: <text>".
#include "Driver.h"
#include "platform/display/Stage.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

struct OutboxLine {
    std::string sim;
    std::string text;
};

std::optional<OutboxLine> parseLine(const std::string& line)
{
    const auto to = line.find(" to ");
    if (to == std::string::npos) return std::nullopt;
    const auto colon = line.find(": ", to + 4);
    if (colon == std::string::npos) return std::nullopt;
    return OutboxLine{line.substr(to + 4, colon - to - 4), line.substr(colon + 2)};
}

// The code is the first run of at least four digits ("... code is 12345. It expires in 5 minutes.").
std::optional<std::string> codeIn(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end - i >= 4) return text.substr(i, end - i);
        i = end;
    }
    return std::nullopt;
}

std::string newestCode(const std::string& sim)
{
    const char* path = std::getenv("VELMORA_SMS_OUTBOX");
    if (!path || !*path) throw DriveFailure("type-sms-code: VELMORA_SMS_OUTBOX is not set");
    std::ifstream in(path);
    std::optional<std::string> newest;
    for (std::string line; std::getline(in, line);) {
        const auto entry = parseLine(line);
        if (!entry || (!sim.empty() && entry->sim != sim)) continue;
        if (auto code = codeIn(entry->text)) newest = std::move(code);
    }
    if (!newest)
        throw DriveFailure("type-sms-code: no code in the SMS outbox " + std::string(path) +
                           (sim.empty() ? std::string() : " for " + sim));
    return *newest;
}

const bool registered = [] {
    Driver::registerCommand("type-sms-code", [](Driver& d, const std::string& sim) {
        const std::string code = newestCode(sim);
        if (!d.host().stage().focus()) throw DriveFailure("type-sms-code: no input has the focus");
        d.host().stage().injectText(code);
    });
    return true;
}();

}  // namespace
