/*
 * Runs the crew-record queries from one table, so they differ only in their texts, path and cache
 * entry. start() asks for a PIN where the row has a prompt and then leads to fetch(), whose
 * request ends in onAnswer() or onFailure(). An answer with data is shown and stored; a failed
 * request offers the stored copy, which showStoredCopy() reads and dates. The answers and the
 * stored copies go through the same pattern filling. Dialogs are skipped when no dialog box is
 * registered.
 */
#include "ui/CrewRecordQuery.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/CrewRecordsApi.h"
#include "ui/DialogBox.h"
#include "ui/PinValidator.h"

#include <array>
#include <string>
#include <string_view>

namespace {

using Definition = CrewRecordQuery::Definition;
namespace Api = CrewRecordsApi;

// Shared by the two PIN-protected queries; the other rows word their own message.
constexpr const char* kNoConnection =
    "Unable to connect to Corvalen servers. Please check your network connection and try again.";

// In the order of CrewRecordQuery::Kind.
constexpr std::array<Definition, 6> kQueries = {{
    {.path = Api::GetPayrollInfo,
     .pinText = CrewRecordQuery::payslipPinText,
     .loadingMessage = "Getting payroll info...",
     .cacheEntry = "cache/payslip",
     .title = "Payslip for {PayrollDate}",
     .message = "Gross amount: ${GrossAmount}\nDeduction: ${DeductionAmount}\nNet amount: ${NetAmount}\n\n"
                "Forex rate: {ForexRate}",
     .cachedMessage = nullptr,
     .name = "Payslip",
     .noData = "No Payslip data available yet. Please check again at a later time",
     .offer = "Unable to connect to Corvalen servers. Would you like to view last payslip data?",
     .noCopy = kNoConnection},
    {.path = Api::GetAllotmentInfo,
     .pinText = CrewRecordQuery::allotmentPinText,
     .loadingMessage = "Getting payroll info...",
     .cacheEntry = "cache/allotment",
     .title = "Allotment details for {1}",
     .message = "Allottee name: {2}\nAmount: ${3}\nDeposited date: {4}",
     .cachedMessage = nullptr,
     .name = "Allotment",
     .noData = "No Allotment data available yet. Please check again at a alter time.",
     .offer = "Unable to connect to Corvalen servers. Would you like to view last allotment data?",
     .noCopy = kNoConnection},
    {.path = Api::GetPDOS,
     .pinText = nullptr,
     .loadingMessage = "Getting PDOS data...",
     .cacheEntry = "cache/PDOS",
     .title = "PDOS Details",
     .message = "When: {1}, {2}\n\nWhere: {3}",
     .cachedMessage = nullptr,
     .name = "PDOS",
     .noData = "No PDOS update available yet. Please check again at a later time.",
     .offer = "Unable to connect to Corvalen servers. Would you like to view last PDOS data?",
     .noCopy = "Unable to get PDOS data. Please check your network connection and try again."},
    {.path = Api::GetPEME,
     .pinText = nullptr,
     .loadingMessage = "Getting PEME data...",
     .cacheEntry = "cache/PEME",
     .title = "PEME Status",
     .message = "{PEMEMESSAGE}",
     .cachedMessage = "{1}",
     .name = "PEME",
     .noData = "No PEME data available yet. Please check again at a later time.",
     .offer = "Unable to connect to Corvaylen servers. Would you like to view last PEME data?",
     .noCopy = "Unable to get PEME data. Please check your network connection and try again."},
    {.path = Api::GetFinalBriefInfo,
     .pinText = nullptr,
     .loadingMessage = "Getting briefing info...",
     .cacheEntry = "cache/FinalBriefing",
     .title = "Final briefing",
     .message = "Schedule: {1}\n\nCrew name: {2}",
     .cachedMessage = nullptr,
     .name = "Final briefing",
     .noData = "Final briefing data not yet available. Please check again at a later time.",
     .offer = "Unable to connect to Corvalen servers. Would you like to view last Final Briefing data?",
     .noCopy = "Unable to get final briefing data. Please check your network connection and try again."},
    {.path = Api::GetJoinInfo,
     .pinText = nullptr,
     .loadingMessage = "Getting joining info...",
     .cacheEntry = "cache/JoiningInfo",
     .title = "Joining info",
     .message = "Join date: {1}\n\nPort: {2}\n\nVessel: {3}",
     .cachedMessage = nullptr,
     .name = "Joining info",
     .noData = "Joining info not yet available. Please check again at a later time",
     .offer = "Unable to connect to Corvaylen servers. Would you like to view last Joining info data?",
     .noCopy = "Unable to get joining info data. Please check your network connection and try again."},
}};

// A readable answer whose root has at least one child holds data.
bool holdsData(const AnswerReader& answer)
{
    // ok() is asked first, so the root is looked at only in an answer that could be read.
    return answer.ok() && answer.root().hasChildren();
}

// {digits} is a position among the root's children, anything else a child's name.
std::string field(const AnswerNode& root, std::string_view key)
{
    // "3" is a position and "PayrollDate" a name; an empty key counts as a name, so stoul is given
    // digits only.
    const bool byPosition = !key.empty() && key.find_first_not_of("0123456789") == std::string_view::npos;
    if (!byPosition) return root.child(key).text();
    return root.nth(std::stoul(std::string(key))).text();
}

// The filled-in texts, ready for the dialog box.
struct Summary {
    std::string title;
    std::string message;
};

// Copies the pattern and replaces each {key} with the text field() finds. In "${3}" the brace
// opens at 1 and closes at 3: "$" is copied, key "3" is looked up, and the scan goes on at 4.
// Inserted text goes straight to the output and is not scanned again, so braces in an answer stay
// as they are.
std::string fill(std::string_view pattern, const AnswerNode& root)
{
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        // Without an opening brace there is nothing to close, so npos is passed on and the one
        // test below covers both cases.
        const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) {
            // No complete placeholder is left: the rest is copied as it stands, an unclosed brace
            // included.
            out += pattern.substr(at);
            break;
        }
        out += pattern.substr(at, open - at);
        out += field(root, pattern.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return out;
}

// `fromCache` picks the stored copy's message pattern where it has one of its own.
Summary summarise(const Definition& query, const AnswerNode& root, bool fromCache)
{
    // Only PEME has a cachedMessage: its live answer is read by the name PEMEMESSAGE, its stored
    // copy by the first child.
    const char* message = fromCache && query.cachedMessage ? query.cachedMessage : query.message;
    return {fill(query.title, root), fill(message, root)};
}

// The line saying when the cache entry was written, or "" when no time is known, in which case the
// caller leaves the line out.
std::string storedDate(const Definition& query)
{
    const auto written = Globals::fileDatetime(query.cacheEntry);
    if (!written) return "";
    return CrewRecordQuery::offlinePrefix + Globals::dateToString(*written) + " " + Globals::dateToHours(*written);
}

// For plain notices. displayMessage refuses while another dialog is active, and its result is
// ignored here, so the notice is then dropped.
void show(const std::string& message, const std::string& title)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message, title);
}

}  // namespace

const Definition& CrewRecordQuery::definition(Kind kind)
{
    // The enum value is the row number, so Kind and kQueries must change together: PDOS is 2 and
    // takes the third row. at() throws for a value outside the table.
    return kQueries.at(static_cast<std::size_t>(kind));
}

void CrewRecordQuery::start(Kind kind)
{
    const Definition& query = definition(kind);
    // A null pinText marks a query that needs no PIN; payslip and allotment have one.
    if (!query.pinText) {
        fetch(kind);
        return;
    }
    // Cancelling the prompt or a refused PIN drops the action: nothing is sent.
    if (Globals::pinValidator) Globals::pinValidator->validate([kind] { fetch(kind); }, query.pinText);
}

// Skips the PIN prompt, even for a query that has one, so callers wanting the prompt go through
// start().
void CrewRecordQuery::fetch(Kind kind)
{
    const Definition& query = definition(kind);
    // The callbacks run after this method may have returned. They can hold query by reference
    // because it is a row of the constant table, which lasts as long as the program.
    Globals::httpGet(
        Globals::VRDSAPIURL + std::string(query.path), [&query](const std::string& answer) { onAnswer(query, answer); },
        [&query](const std::string&) { onFailure(query); }, query.loadingMessage,
        {{std::string(Api::Param::simsource), Globals::smsNumber}}, true);
}

void CrewRecordQuery::onAnswer(const Definition& query, const std::string& answer)
{
    const AnswerReader reader(answer);
    // An answer without data leaves the last good copy in place.
    if (!holdsData(reader)) {
        show(query.noData, query.name);
        return;
    }
    const Summary summary = summarise(query, reader.root(), false);
    // A busy dialog box drops the summary; the copy is kept all the same.
    if (Globals::dialogBox) Globals::dialogBox->displayMessage_(summary.message, summary.title);
    // The raw answer is kept, not the summary, so a stored copy passes through the same reader and
    // patterns later. With allowKRDSCache off an empty text is saved instead, and onFailure()
    // takes an entry that reads empty for no copy.
    Globals::saveFile(query.cacheEntry, Globals::allowKRDSCache ? answer : std::string());
}

void CrewRecordQuery::onFailure(const Definition& query)
{
    // Checked before asking, so the question is put only when there is something stored to show.
    if (Globals::readFile(query.cacheEntry).empty()) {
        show(query.noCopy, query.name);
        return;
    }
    // Only Yes leads on to showStoredCopy(). The dialog box marks itself inactive before running
    // the callback, so the summary can open in it; if another dialog is active now, the question
    // is dropped.
    if (Globals::dialogBox) Globals::dialogBox->yesNo(query.offer, [&query] { showStoredCopy(query); });
}

// The stored copy's summary says how old it is, below the record: one dialog shows at a time,
// so the date cannot come as a notice of its own.
void CrewRecordQuery::showStoredCopy(const Definition& query)
{
    // Read afresh, because the entry may have changed while the question was open.
    const AnswerReader reader(Globals::readFile(query.cacheEntry));
    if (!holdsData(reader)) {
        show(query.noCopy, query.name);  // a stored copy that no longer reads is no copy
        return;
    }
    Summary summary = summarise(query, reader.root(), true);
    const std::string date = storedDate(query);
    // The blank line sets the date apart from the record's own text.
    if (!date.empty()) summary.message += "\n\n" + date;
    if (Globals::dialogBox) Globals::dialogBox->displayMessage_(summary.message, summary.title);
}
