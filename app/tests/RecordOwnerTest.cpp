// The cached copies of one person's records: kept for the same person, emptied before anyone
// else's session begins, and the list of them covering every entry the record screens write.
#include "Globals.h"
#include "RecordOwner.h"
#include "ui/CrewRecordQuery.h"
#include "ui/screens/documentChecklist/DocumentChecklistScreen.h"
#include "ui/screens/monthlyTransactions/MonthlyTransactionsScreen.h"
#include "ui/screens/subscriptions/SubscriptionsScreen.h"
#include "ui/screens/travelInfo/TravelInfoScreen.h"
#include "ui/sidebar/ShellFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class RecordOwnerTest : public testsupport::ShellFixture {};

TEST_F(RecordOwnerTest, CopiesStayWithTheirPersonAndAreEmptiedForAnyoneElse)
{
    struct Case {
        const char* owner;  // "" before owners were recorded
        const char* who;
        bool restored;
        bool kept;
    };
    // With a known owner only the name counts: the same person keeps the copies and another loses
    // them, whether restored or signed in. With no owner recorded, a restored session keeps them,
    // but a fresh sign-in may be anyone and empties them.
    const Case cases[] = {
        {"10021", "10021", false, true}, {"10021", "10021", true, true}, {"10021", "20031", false, false},
        {"10021", "20031", true, false}, {"", "10021", false, false},    {"", "10021", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " -> " + c.who + (c.restored ? " restored" : " signed in"));
        // All cases share one store, and the previous claim left its own person as owner. An
        // unknown owner therefore means deleting the row, not merely skipping the save.
        if (*c.owner)
            Globals::saveFile(RecordOwner::ownerEntry, c.owner);
        else
            Globals::executeSQL("DELETE FROM cache WHERE name = :name", "0",
                                {{":name", std::string(RecordOwner::ownerEntry)}});
        // Fill every entry again, since the case before may have emptied them.
        for (const std::string_view entry : RecordOwner::personalEntries())
            Globals::saveFile(std::string(entry), "<Record>of " + std::string(c.owner) + "</Record>");
        Globals::saveFile("cache/news", "<News>for everyone</News>");

        RecordOwner::claim(c.who, c.restored);
        for (const std::string_view entry : RecordOwner::personalEntries())
            EXPECT_EQ(Globals::readFile(std::string(entry)).empty(), !c.kept) << entry;
        EXPECT_EQ(Globals::readFile("cache/news"), "<News>for everyone</News>") << "feeds are no one's";
        EXPECT_EQ(Globals::readFile(RecordOwner::ownerEntry), c.who);
    }
}

// Guards the list that claim empties: an entry written by a record screen but not listed would
// stay readable for the next person. The check runs one way, so extra listed entries pass.
TEST_F(RecordOwnerTest, EveryEntryOfAPersonsRecordsIsListed)
{
    std::vector<std::string> written = {MonthlyTransactionsScreen::cacheEntry, SubscriptionsScreen::cacheEntry};
    for (const auto* records : {&DocumentChecklistScreen::documentRecords, &TravelInfoScreen::travelRecords}) {
        written.push_back(records->summaryEntry);
        written.push_back(records->listEntry);
    }
    using Kind = CrewRecordQuery::Kind;
    // The kinds are written out by hand; a new one has to be added here as well to be covered.
    for (Kind kind : {Kind::Payslip, Kind::Allotment, Kind::PDOS, Kind::PEME, Kind::FinalBriefing, Kind::JoiningInfo})
        written.push_back(CrewRecordQuery::definition(kind).cacheEntry);
    const auto& listed = RecordOwner::personalEntries();
    for (const std::string& entry : written)
        EXPECT_NE(std::find(listed.begin(), listed.end(), entry), listed.end()) << entry;
}

}  // namespace
