/*
 * Empties the stored personal copies when the session's user is not their recorded owner, then
 * records the new owner.
 */
#include "RecordOwner.h"

#include "Globals.h"

const std::vector<std::string_view>& RecordOwner::personalEntries()
{
    static const std::vector<std::string_view> entries = {
        "cache/payslip",
        "cache/allotment",
        "cache/PDOS",
        "cache/PEME",
        "cache/FinalBriefing",
        "cache/JoiningInfo",
        "cache/DocumentChecklistSummary",
        "cache/DocumentChecklistDetails",
        "cache/TravelInfoSummary",
        "cache/TravelInfoDetails",
        "cache/MonthlyTransactionsDetails",
        "subscriptionList",
    };
    return entries;
}

void RecordOwner::claim(const std::string& controlId, bool restored)
{
    const std::string owner = Globals::readFile(ownerEntry);
    if (owner == controlId) return;
    // An unnamed owner with a restored session skips the emptying and only gets recorded.
    if (!owner.empty() || !restored)
        for (const std::string_view entry : personalEntries()) Globals::saveFile(std::string(entry), "");
    // Written last: if emptying is cut short, the old owner still stands and the next claim
    // empties again.
    Globals::saveFile(ownerEntry, controlId);
}
