// velmora-drive commands for the dialog box:
//
//   dialog                print "dialog: <active|inactive> <look> | <title> | <message>"
//   expect-dialog TEXT    fail unless a dialog is active and its message contains TEXT
//   open-dialog LOOK      debug hook: open one look with sample texts (message, question, notice,
//                         untitled-question, agreement); a yes answer prints "dialog answer: yes"
#include "Driver.h"
#include "Globals.h"
#include "ui/DialogBox.h"

#include <functional>
#include <iostream>
#include <map>

namespace {

// Each command calls this afresh instead of keeping the reference, because a restart resets
// Globals between two script lines. A missing box becomes a DriveFailure, which ends the script at
// that line.
DialogBox& dialogBox()
{
    if (!Globals::dialogBox) throw DriveFailure("the app has no dialog box");
    return *Globals::dialogBox;
}

// Works on its own copy and swaps each break character for one space, so the length stays the
// same. A blank line therefore leaves two spaces: the notice sample reads "$2,330.00  Forex rate"
// here, and expect-dialog has to be given both.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void answered()
{
    std::cout << "dialog answer: yes" << std::endl;
}

const char* const policy =
    "<p>We keep your name, SIM number and crew records only to serve you in this app.</p>"
    "<p><b>What we store.</b> Your sign-in, the modules you use and the messages you send.</p>"
    "<p><b>What we share.</b> Nothing, unless the law requires it.</p>"
    "<p>Read the whole text, then tick the box below to accept it.</p>";

// Maps a look's name to a function that opens it and tells whether the box was free to take it. A
// false result makes open-dialog print its "dropped" line. The table is built on the first call
// and shared afterwards. A new look also needs its name in the error text of open-dialog, which is
// written out by hand.
const std::map<std::string, std::function<bool(DialogBox&)>>& samples()
{
    static const std::map<std::string, std::function<bool(DialogBox&)>> looks = {
        {"message",
         [](DialogBox& d) {
             return d.displayMessage(
                 "Unable to connect to Corvalen servers. Please check your network connection and try again.",
                 "Payslip");
         }},
        {"question",
         [](DialogBox& d) {
             // Has to be read before yesNo runs, since afterwards the question just opened would
             // itself count as active. The other two questions follow the same order.
             const bool free = !d.isActive();
             d.yesNo("Unable to connect to Corvalen servers. Would you like to view last payslip data?", answered, {},
                     "Payslip");
             return free;
         }},
        {"notice",
         [](DialogBox& d) {
             return d.displayMessage_(
                 "Gross amount: $2,450.00\nDeduction: $120.00\nNet amount: $2,330.00\n\nForex rate: 56.12",
                 "Payslip for May 2024");
         }},
        {"untitled-question",
         [](DialogBox& d) {
             const bool free = !d.isActive();
             d.yesNo2("Are you sure you want to log out?", answered);
             return free;
         }},
        {"agreement",
         [](DialogBox& d) {
             const bool free = !d.isActive();
             d.yesNo3(policy, answered, {}, "Privacy Policy", "Accept", "Decline");
             return free;
         }},
    };
    return looks;
}

// The constant exists for its initialiser, which adds the commands during static initialisation,
// before any script line looks them up.
const bool registered = [] {
    Driver::registerCommand("dialog", [](Driver&, const std::string&) {
        DialogBox& d = dialogBox();
        std::cout << "dialog: " << (d.isActive() ? "active " : "inactive ") << DialogBox::lookName(d.currentLook())
                  << " | " << oneLine(d.shownTitle()) << " | " << oneLine(d.shownMessage()) << std::endl;
    });
    Driver::registerCommand("expect-dialog", [](Driver&, const std::string& text) {
        DialogBox& d = dialogBox();
        if (!d.isActive()) throw DriveFailure("expected a dialog saying \"" + text + "\", no dialog is showing");
        const std::string message = oneLine(d.shownMessage());
        // A case-sensitive substring test on the flattened message. An empty TEXT is found in any
        // message, so the command then checks only that a dialog is active.
        if (message.find(text) == std::string::npos)
            throw DriveFailure("expected the dialog to say \"" + text + "\", it says \"" + message + "\"");
    });
    Driver::registerCommand("open-dialog", [](Driver&, const std::string& look) {
        const auto it = samples().find(look);
        if (it == samples().end())
            throw DriveFailure("unknown dialog look '" + look +
                               "' (message, question, notice, untitled-question, agreement)");
        // A dropped dialog is reported but is not a failure, so the script goes on. The look was
        // checked first, so a misspelt name is reported even when the app has no dialog box.
        if (!it->second(dialogBox())) std::cout << "open-dialog: dropped, a dialog is showing" << std::endl;
    });
    return true;
}();

}  // namespace
