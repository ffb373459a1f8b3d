// The commands of velmora-drive that drive the stage, read it and check it.
#include "Driver.h"
#include "Globals.h"
#include "Targets.h"
#include "platform/display/Element.h"
#include "platform/display/Stage.h"
#include "platform/keyboard/KeyboardOverlay.h"

#include <iostream>
#include <sstream>

namespace {

using platform::Point;

// The whole text must be a number: std::stoi reads 12 from "12px" but uses two of its four
// characters, so the text is refused. Empty and out-of-range texts make it throw, and these end in
// the same DriveFailure.
int toInt(const std::string& text, const char* what)
{
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw DriveFailure(std::string("expected a number for ") + what + ", got '" + text + "'");
}

// Hands the text back so that the check can stand inside the expression that uses it.
std::string required(const std::string& args, const char* what)
{
    if (args.empty()) throw DriveFailure(std::string("missing ") + what);
    return args;
}

// "TARGET rest of line": the target is the first word.
std::pair<std::string, std::string> targetAndRest(const std::string& args)
{
    const auto space = args.find(' ');
    if (space == std::string::npos) return {args, ""};
    return {args.substr(0, space), args.substr(args.find_first_not_of(' ', space))};
}

// Looks the target up at the time of the call, so the point is right for where the element is now.
// The bounds are in stage coordinates, which the inject calls take.
Point centre(Driver& d, const std::string& target)
{
    const auto b = d.resolve(required(target, "TARGET")).boundsIn(nullptr);
    return {b.x + b.width / 2, b.y + b.height / 2};
}

// The commands are registered while this constant is being initialised, so nothing has to call
// into this file; the value itself has no other use.
const bool registered = [] {
    Driver::registerCommand("frames", [](Driver& d, const std::string& a) { d.frames(toInt(a, "frames N")); });
    Driver::registerCommand(
        "settle", [](Driver& d, const std::string& a) { d.settle(a.empty() ? 600 : toInt(a, "settle MAX")); });
    Driver::registerCommand("tap", [](Driver& d, const std::string& a) {
        // Worked out once, so the release hits the same point even if the press moves the target.
        const Point p = centre(d, a);
        d.host().stage().injectPress(p);
        d.host().stage().injectRelease(p);
        d.frames(1);
    });
    // Runs no frame, unlike tap. A script decides with frames how long the press is held before it
    // sends release.
    Driver::registerCommand("press",
                            [](Driver& d, const std::string& a) { d.host().stage().injectPress(centre(d, a)); });
    Driver::registerCommand("move", [](Driver& d, const std::string& a) { d.host().stage().injectMove(centre(d, a)); });
    Driver::registerCommand("release",
                            [](Driver& d, const std::string& a) { d.host().stage().injectRelease(centre(d, a)); });
    Driver::registerCommand("drag", [](Driver& d, const std::string& a) {
        std::istringstream in(a);
        // FRAMES may be left out: reading past the end of the line leaves the preset "10" as it
        // is. A missing DX or DY stays empty and is reported by required().
        std::string target, dx, dy, steps = "10";
        in >> target >> dx >> dy >> steps;
        const Point from = centre(d, target);
        const double x = toInt(required(dx, "DX"), "DX"), y = toInt(required(dy, "DY"), "DY");
        // At least one step, since the loop divides by n.
        const int n = std::max(1, toInt(steps, "FRAMES"));
        auto& stage = d.host().stage();
        stage.injectPress(from);
        for (int i = 1; i <= n; ++i) {
            // Each point is computed from the start, so rounding does not add up. With DX 100 and
            // 10 frames the moves are 10 pixels apart and the last is exactly at the release
            // point.
            stage.injectMove({from.x + x * i / n, from.y + y * i / n});
            d.frames(1);
        }
        stage.injectRelease({from.x + x, from.y + y});
        d.frames(1);
    });
    Driver::registerCommand("type", [](Driver& d, const std::string& a) {
        // Typing without a focused input fails here, so that a script stops at the cause and not
        // at a later check.
        if (!d.host().stage().focus()) throw DriveFailure("no input has the focus");
        d.host().keyboard().type(a);
    });
    Driver::registerCommand("key", [](Driver& d, const std::string& a) {
        auto& stage = d.host().stage();
        if (a == "Backspace")
            stage.injectKey(platform::Stage::Key::Backspace);
        else if (a == "Enter")
            stage.injectKey(platform::Stage::Key::Enter);
        else
            throw DriveFailure("unknown key '" + a + "' (Backspace, Enter)");
    });
    Driver::registerCommand("dump", [](Driver& d, const std::string&) { targets::dump(d.host().stage(), std::cout); });
    Driver::registerCommand("screenshot", [](Driver& d, const std::string& a) {
        if (!d.host().screenshot(required(a, "FILE"))) throw DriveFailure("cannot write '" + a + "'");
        std::cout << "screenshot " << a << std::endl;
    });
    Driver::registerCommand("sql", [](Driver&, const std::string& a) {
        for (const auto& row : Globals::executeSQL(required(a, "STATEMENT"), "")) {
            std::string line;
            // Columns are joined as in "4 | Links"; a NULL is printed as empty text.
            for (const auto& [column, value] : row.columns()) line += (line.empty() ? "" : " | ") + value.value_or("");
            std::cout << line << '\n';
        }
        std::cout.flush();
    });
    Driver::registerCommand("restart", [](Driver& d, const std::string&) { d.restart(); });
    Driver::registerCommand("expect-text", [](Driver& d, const std::string& a) {
        const auto [target, text] = targetAndRest(a);
        const std::string shown = targets::shownText(d.resolve(required(target, "TARGET")));
        // Looks for the text anywhere in what is shown, with case and spaces counting; an empty
        // text is found in anything.
        if (shown.find(text) == std::string::npos)
            throw DriveFailure("expected '" + target + "' to show \"" + text + "\", it shows \"" + shown + "\"");
    });
    // The result is not used: the check is that resolve() fails when it finds no such target.
    Driver::registerCommand("expect-visible",
                            [](Driver& d, const std::string& a) { d.resolve(required(a, "TARGET")); });
    Driver::registerCommand("expect-hidden", [](Driver& d, const std::string& a) {
        // Asks for the list of matches, because resolve() would fail in just the case this command
        // wants.
        if (!targets::matches(d.host().stage(), required(a, "TARGET")).empty())
            throw DriveFailure("expected '" + a + "' to be hidden, it is visible");
    });
    return true;
}();

}  // namespace
