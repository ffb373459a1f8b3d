// Payslips and allotments imported from CSV files, checked against what the app's payslip and
// allotment queries then answer.
#include "DeskFixture.h"

#include "services/agency/DeskError.h"
#include "services/agency/RecordsImport.h"
#include "services/api/CrewRecordsService.h"
#include "support/XmlAnswer.h"

namespace velmora::test {
namespace {

// import_ writes as the staff would and records_ reads as the app would, both over the same
// context. The tests therefore compare what was imported with what a crew member or allottee is
// shown.
class RecordsImportTest : public DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        // addPerson needs an open store, which a skipped case does not have.
        if (IsSkipped()) return;
        // Pedro is a second crew member beside Juan, so that one file can hold two rows that are
        // both acceptable.
        addPerson("10022", "09175550000", UserType::Crew, "PEDRO", "REYES", "");
        import_ = std::make_unique<RecordsImport>(context());
        records_ = std::make_unique<CrewRecordsService>(context());
    }

    // The app's payslip or allotment query, right after an accepted PIN check.
    std::string answered(const std::string& operation, const std::string& controlId, const std::string& sim,
                         const char* field)
    {
        // The check is stamped with the current clock time on each call, so a test may query as
        // often as it likes without going through the PIN sign-in.
        store().markPinVerified(controlId, clock_.now());
        const XmlAnswer answer(records_->record(operation, true, request("simsource=" + sim)).body);
        return answer.text(field);
    }
    std::string payslip(const char* field) { return answered("GetPayrollInfo", "10021", "09171234567", field); }
    // Keyed by the row number in the file, so a test can look up one row whatever order the
    // refusals come in. A second refusal of the same row would replace the first.
    static std::map<int, std::string> reasons(const ImportPreview& preview)
    {
        std::map<int, std::string> out;
        for (const auto& refused : preview.refused) out[refused.row] = refused.reason;
        return out;
    }

    std::unique_ptr<RecordsImport> import_;
    std::unique_ptr<CrewRecordsService> records_;
};

TEST_P(RecordsImportTest, APreviewNamesEveryRefusedRowAndStoresNothingUntilConfirmed)
{
    // Rows are counted with the header as row 1, so the first person stands in row 2. Quoted
    // amounts hold commas of their own, which must not split the field. Row 2 adds up: 2,850.00
    // less 312.50 is 2,537.50.
    const std::string csv =
        "control_id,name,gross_amount,deduction_amount,net_amount,forex_rate,month\r\n"
        "10021,Juan,\"2,850.00\",312.5,\"2,537.50\",56.12,2025-05\r\n"  // 2
        "99999,Nobody,100,0,100,56,\r\n"                                // 3
        "20031,Maria,100,0,100,56,\r\n"                                 // 4
        "10022,Pedro,12x,0,12x,56,\r\n"                                 // 5
        "10030,Ana,100,10,95,56,\r\n"                                   // 6
        "10023,,100,0,100,56,\r\n"                                      // 7
        "10023,,100,0,100,56,\r\n"                                      // 8
        ",,100,0,100,56,\r\n"                                           // 9
        "10021,short\r\n";                                              // 10
    // Ana has to exist, or row 6 would be refused for an unknown control id and its wrong net
    // amount would never be reported.
    addPerson("10030", "", UserType::Crew, "ANA", "LIM", "");
    const auto preview = import_->preview(RecordKind::Payslips, "2025-05", csv);
    EXPECT_EQ(preview.period, "May 2025");
    EXPECT_EQ(preview.ignoredColumns, (std::vector<std::string>{"name"}));
    ASSERT_EQ(preview.accepted.size(), 1U);
    // The name comes from the stored person, not from the file, where the ignored name column says
    // just "Juan".
    EXPECT_EQ(preview.accepted[0].name, "JUAN DELA CRUZ");
    // Amounts are brought to two decimals while the file is read: 312.5 becomes 312.50.
    EXPECT_EQ(preview.accepted[0].record.get("DeductionAmount"), "312.50");
    const auto why = reasons(preview);
    // Nine data rows less the one accepted leaves eight refusals, rows 3 to 10.
    EXPECT_EQ(why.size(), 8U);
    EXPECT_NE(why.at(3).find("no one has the control id 99999"), std::string::npos);
    EXPECT_NE(why.at(4).find("not a crew member"), std::string::npos);
    EXPECT_NE(why.at(5).find("\"12x\" is not an amount"), std::string::npos) << why.at(5);
    // The gross amount of 100 less the deduction of 10 gives 90.00, and the reason states both
    // that and the 95.00 in the file.
    EXPECT_NE(why.at(6).find("95.00 is not the gross amount less the deduction (90.00)"), std::string::npos)
        << why.at(6);
    // Neither of two rows for one person is taken, since nothing tells which is right; the reason
    // names both so that they can be found.
    EXPECT_NE(why.at(7).find("more than one row (7, 8)"), std::string::npos);
    EXPECT_NE(why.at(9).find("no control id"), std::string::npos);
    EXPECT_NE(why.at(10).find("2 fields where the header has 7"), std::string::npos);
    EXPECT_EQ(payslip("NetAmount"), "") << "nothing stored by a preview";

    // Confirming takes the preview itself, not the file, so what was shown is what gets stored.
    // The refused rows go along for the count in the summary.
    const auto change = import_->confirm(preview);
    EXPECT_EQ(change.summary, "imported 1 payslips of May 2025; 8 rows refused");
    EXPECT_EQ(payslip("PayrollDate"), "May 2025");
    EXPECT_EQ(payslip("GrossAmount"), "2,850.00");
    EXPECT_EQ(payslip("NetAmount"), "2,537.50");
    EXPECT_EQ(payslip("ForexRate"), "56.12");
}

TEST_P(RecordsImportTest, AmountsMonthsAndNetsAreCheckedPerRow)
{
    // Columns are gross, deduction, net, rate and month; an empty reason means the row is
    // accepted. A comma must group three digits, amounts have at most two decimals and none may be
    // negative: 100 less 130 is -30, but the row still fails. The rate may have four decimals but
    // not be zero. An empty month passes, as does "May 2025".
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"1234567.89,0,\"1,234,567.89\",56.1234,", ""},
        {"\"1,2345.00\",0,12345,56,", "is not an amount"},
        {"-5,0,-5,56,", "is not an amount"},
        {"10.001,0,10.001,56,", "is not an amount"},
        {"100,30,60,56,", "is not the gross amount less the deduction (70.00)"},
        {"100,130,-30,56,", "is not an amount"},
        {"100,0,100,0,", "forex rate"},
        {"100,0,100,56,2025-04", "it is for 2025-04, not May 2025"},
        {"100,0,100,56,May 2025", ""},
    };
    for (const auto& [values, reason] : rows) {
        // Nothing is confirmed in this loop, so each row can use the same person and month without
        // meeting an earlier one.
        const auto preview = import_->preview(
            RecordKind::Payslips, "2025-05",
            "control_id,gross_amount,deduction_amount,net_amount,forex_rate,month\n10021," + values + "\n");
        if (reason.empty()) {
            EXPECT_EQ(preview.accepted.size(), 1U) << values;
        } else {
            // Asserted, not expected, because the next line reads refused[0], which must exist.
            ASSERT_EQ(preview.refused.size(), 1U) << values;
            EXPECT_NE(preview.refused[0].reason.find(reason), std::string::npos) << preview.refused[0].reason;
        }
    }
    // The month chosen for the import is stricter than the month cell of a row: it must be a year
    // and a two-digit month, so "May 2025" and "2025-5" are refused here.
    for (const std::string month : {"2025-13", "May 2025", "2025-5", ""})
        EXPECT_THROW((void)import_->preview(RecordKind::Payslips, month, "control_id\n"), DeskError) << month;
    // A missing column makes the whole file unusable, so it throws instead of refusing row by row.
    EXPECT_THROW((void)import_->preview(RecordKind::Payslips, "2025-05", "control_id,gross_amount\n10021,5\n"),
                 DeskError)
        << "columns missing";
}

TEST_P(RecordsImportTest, AMonthImportedAgainReplacesItAndAnEarlierMonthIsRefused)
{
    // Builds a one-row file for Juan with no deduction, so gross and net are equal and the row
    // passes the sum check whatever amount is given.
    const auto importMonth = [&](const std::string& month, const std::string& net) {
        return import_->preview(
            RecordKind::Payslips, month,
            "control_id,gross_amount,deduction_amount,net_amount,forex_rate\n10021," + net + ",0," + net + ",56\n");
    };
    import_->confirm(importMonth("2025-05", "100"));
    // This preview must come after the first confirm, because the entry to be replaced is looked
    // up while previewing.
    const auto again = importMonth("2025-05", "200");
    ASSERT_EQ(again.accepted.size(), 1U);
    EXPECT_NE(again.accepted[0].replacesEntry, 0);
    EXPECT_NE(import_->confirm(again).summary.find("1 in place of"), std::string::npos);
    // Still one entry: the second import took the place of the first instead of being added beside
    // it.
    EXPECT_EQ(store().countEntries("GetPayrollInfo", "10021"), 1);
    EXPECT_EQ(payslip("NetAmount"), "200.00");

    import_->confirm(importMonth("2025-06", "300"));
    // With June stored, a file for May is refused at the preview. The last query confirms that
    // June is still what the app shows.
    const auto earlier = importMonth("2025-05", "400");
    ASSERT_EQ(earlier.refused.size(), 1U);
    EXPECT_NE(earlier.refused[0].reason.find("June 2025 is there already"), std::string::npos);
    EXPECT_THROW(import_->confirm(earlier), DeskError) << "nothing left to import";
    EXPECT_EQ(payslip("PayrollDate"), "June 2025");
}

TEST_P(RecordsImportTest, AConfirmAfterTheStoreChangedStoresNothing)
{
    const std::string csv =
        "control_id,gross_amount,deduction_amount,net_amount,forex_rate\n10021,100,0,100,56\n10022,100,0,100,56\n";
    // Both rows are fine at this moment. The June import that follows makes the May row of 10022
    // outdated, while that of 10021 would still be valid.
    const auto may = import_->preview(RecordKind::Payslips, "2025-05", csv);
    ASSERT_EQ(may.accepted.size(), 2U);
    import_->confirm(import_->preview(RecordKind::Payslips, "2025-06",
                                      "control_id,gross_amount,deduction_amount,net_amount,forex_rate\n"
                                      "10022,1,0,1,56\n"));
    // Confirming must compare with the store again, as the preview no longer holds. The valid row
    // stands first in the file, so finding no entry for 10021 shows that one outdated row stops
    // the whole import.
    EXPECT_THROW(import_->confirm(may), DeskError);
    EXPECT_EQ(store().countEntries("GetPayrollInfo", "10021"), 0) << "the transaction stored none of it";
}

TEST_P(RecordsImportTest, AllotmentsGoToAllotteesWithTheirNameAndDepositDate)
{
    // The headers are written with capitals and spaces here and as control_id elsewhere; both
    // forms name the same columns. Row 3 is Juan, a crew member, and row 4 has an id that belongs
    // to nobody, so just Maria's row remains.
    const auto preview = import_->preview(RecordKind::Allotments, "2025-05",
                                          "Control ID,Amount,Deposited Date\n"
                                          "20031,\"1,500\",2025-06-05\n"
                                          "10021,100,2025-06-05\n"
                                          "20031x,100,2025-06-05\n");
    ASSERT_EQ(preview.accepted.size(), 1U);
    EXPECT_NE(reasons(preview).at(3).find("is not an allottee"), std::string::npos);
    import_->confirm(preview);
    // Asks with Maria's own SIM and control id, since the allotment is stored for the allottee and
    // not for the crew member.
    const auto allotment = [&](const char* field) {
        return answered("GetAllotmentInfo", "20031", "09181112233", field);
    };
    EXPECT_EQ(allotment("AllotmentPeriod"), "May 2025");
    EXPECT_EQ(allotment("AllotteeName"), "MARIA DELA CRUZ");
    EXPECT_EQ(allotment("Amount"), "1,500.00");
    EXPECT_EQ(allotment("DepositedDate"), "2025-06-05");

    // A deposit may not lie before the month it is for: 30 April is too early for May, while 5
    // June was accepted above. 30 February does not exist, and "5 June" is not written as year,
    // month and day.
    for (const std::string date : {"2025-04-30", "2025-02-30", "5 June"}) {
        const auto refused = import_->preview(RecordKind::Allotments, "2025-05",
                                              "control_id,amount,deposited_date\n20031,100," + date + "\n");
        EXPECT_EQ(refused.refused.size(), 1U) << date;
    }
}

// The same tests run on both engines, because replacing entries and undoing a failed import depend
// on the store.
INSTANTIATE_TEST_SUITE_P(Sqlite, RecordsImportTest, ::testing::Values(Engine::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, RecordsImportTest, ::testing::Values(Engine::Postgres));

}  // namespace
}  // namespace velmora::test
