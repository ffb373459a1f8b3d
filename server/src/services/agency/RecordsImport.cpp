/*
 * Checks a CSV file of payslips or allotments row by row and stores the rows that pass. A fault in
 * the month or the file as a whole throws DeskError and ends the preview, while a fault in one row
 * throws RowRefusal, which the row loop catches and lists. ColumnSpec holds what differs between
 * the two kinds, so both take the same path. The confirm runs the preview again inside its
 * transaction and writes only when the accepted rows come out the same. Amounts are held as whole
 * cents, so sums compare exactly.
 */
#include "services/agency/RecordsImport.h"

#include "services/agency/CsvTable.h"
#include "services/agency/DeskError.h"
#include "store/Store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

namespace velmora {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

struct Month {
    int year = 0;
    int month = 0;  // 1 to 12
    // Numbers the months without a gap, so that they compare across a year's end: 2025-12 gives
    // 24311 and 2026-01 gives 24312.
    [[nodiscard]] int index() const { return year * 12 + month - 1; }
    bool operator==(const Month&) const = default;
};

std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits. from_chars stops at the first other character, which the end
    // check catches, and it accepts a leading minus, which is refused here.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '-') return std::nullopt;
    return value;
}

// "2025-05"
std::optional<Month> isoMonth(std::string_view text)
{
    // The fixed length keeps the cuts below in range and makes the leading zero compulsory:
    // "2025-5" is refused.
    if (text.size() != 7 || text[4] != '-') return std::nullopt;
    const auto year = number(text.substr(0, 4));
    const auto month = number(text.substr(5, 2));
    if (!year || !month || *year < 1900 || *month < 1 || *month > 12) return std::nullopt;
    return Month{*year, *month};
}

// "May 2025", as the app shows a record's month.
std::string periodText(Month m)
{
    return std::string(kMonthNames[static_cast<std::size_t>(m.month - 1)]) + " " + std::to_string(m.year);
}

// The reverse of periodText: "May 2025" gives year 2025 and month 5. Any other form gives nothing,
// which the preview treats as a stored record of no known month.
std::optional<Month> periodMonth(std::string_view text)
{
    for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
        const auto& name = kMonthNames[i];
        if (text.size() > name.size() + 1 && text.starts_with(name) && text[name.size()] == ' ') {
            if (const auto year = number(text.substr(name.size() + 1))) return Month{*year, static_cast<int>(i) + 1};
        }
    }
    return std::nullopt;
}

bool leapYear(int year)
{
    // By this rule 2024 and 2000 are leap years and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "2025-06-05"; the month it falls in.
std::optional<Month> isoDate(std::string_view text)
{
    // Only the second dash is tested here; isoMonth tests the first.
    if (text.size() != 10 || text[7] != '-') return std::nullopt;
    const auto month = isoMonth(text.substr(0, 7));
    const auto day = number(text.substr(8, 2));
    if (!month || !day) return std::nullopt;
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The comparison adds one day as a bool, so February 2024 has 29 days and February 2025 has
    // 28.
    const int days = kDays[static_cast<std::size_t>(month->month - 1)] + (month->month == 2 && leapYear(month->year));
    if (*day < 1 || *day > days) return std::nullopt;
    return month;
}

// Decimal digits, optionally grouped by commas in threes, and up to `decimals` after a point.
std::optional<std::int64_t> fixedPoint(std::string_view text, int decimals)
{
    // The result is a whole number of the smallest unit, which avoids floating-point rounding.
    // With two decimals "2,850.5" becomes the digits "2850", "5" and a padding "0", so 285050. No
    // sign is accepted, so a result is never negative.
    const auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // A leading comma needs its own test: in ",850" the comma stands at a proper group place and
    // would pass the loop below.
    if (whole.empty() || whole.front() == ',' || static_cast<int>(fraction.size()) > decimals) return std::nullopt;
    if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
    std::string digits;
    const bool grouped = whole.find(',') != std::string_view::npos;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const char c = whole[i];
        // Counted from the right, each fourth place must be a comma once the text has one. In
        // "2,850" the comma is fourth from the end and passes; in "28,50" it is third and the text
        // is refused. Without commas no place is checked, so "2850" is fine.
        const bool groupPlace = grouped && (whole.size() - i) % 4 == 0;
        if (groupPlace != (c == ',') || (c != ',' && !std::isdigit(static_cast<unsigned char>(c)))) return std::nullopt;
        if (c != ',') digits += c;
    }
    if (!std::all_of(fraction.begin(), fraction.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    // The fraction is no longer than decimals by the check above, so the padding length cannot go
    // below zero.
    digits += std::string(fraction) + std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    // Fifteen digits, decimals and leading zeros included, fit an int64 with ample room, so later
    // differences of two amounts cannot overflow.
    if (digits.size() > 15) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Cents as the records show amounts: "2,850.00".
std::string amountText(std::int64_t cents)
{
    // Expects zero or more cents, since a negative remainder would spoil the text after the point.
    // For 123456789 the whole part "1234567" gets commas at 4 and then 1, giving "1,234,567.89"; 5
    // gives "0.05".
    std::string whole = std::to_string(cents / 100);
    // The position is signed so that it can fall below zero and end the loop; an unsigned one
    // would wrap round.
    for (auto at = static_cast<std::ptrdiff_t>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), ",");
    const auto rest = cents % 100;
    return whole + (rest < 10 ? ".0" : ".") + std::to_string(rest);
}

struct ColumnSpec {
    std::string_view collection;   // what the app's query answers
    std::string_view periodField;  // the record's month, as the app shows it
    // Both lists must keep control_id, because the preview uses that column without a further
    // check. A column outside this list, other than the month, is reported as ignored.
    std::vector<std::string_view> required;
    UserType person;
    std::string_view personWord;  // "a crew member", "an allottee"
    std::string_view recordWord;  // "payslip", "allotment"
};

const ColumnSpec& columnsOf(RecordKind kind)
{
    // Built once and kept for the program's life, so the returned reference stays valid.
    static const ColumnSpec payslips{"GetPayrollInfo",
                                     "PayrollDate",
                                     {"control_id", "gross_amount", "deduction_amount", "net_amount", "forex_rate"},
                                     UserType::Crew,
                                     "a crew member",
                                     "payslip"};
    static const ColumnSpec allotments{
        "GetAllotmentInfo", "AllotmentPeriod", {"control_id", "amount", "deposited_date"},
        UserType::Allottee, "an allottee",     "allotment"};
    return kind == RecordKind::Payslips ? payslips : allotments;
}

// An optional column: when it is absent or a row leaves it empty, the row is taken to be of the
// month chosen for the import.
constexpr std::string_view kMonthColumn = "month";

// One row's values by column name; a refusal's reason is thrown as a RowRefusal.
struct RowRefusal {
    std::string reason;
};

// Keeps references only, so the table and the record must outlive it. get indexes the record by
// the header's position without a bounds check; the preview compares the field counts before it
// builds one.
class RowValues {
public:
    RowValues(const CsvTable& table, const CsvTable::Record& record) : table_(table), record_(record) {}

    [[nodiscard]] std::string get(std::string_view column) const
    {
        const auto at = table_.column(column);
        return at ? record_.fields[*at] : std::string();
    }
    // Throws RowRefusal for an empty or missing value as well, as fixedPoint accepts neither.
    [[nodiscard]] std::int64_t amount(std::string_view column, std::string_view what) const
    {
        const std::string text = get(column);
        const auto cents = fixedPoint(text, 2);
        if (!cents) throw RowRefusal{"the " + std::string(what) + " \"" + text + "\" is not an amount like 2,850.00"};
        return *cents;
    }

private:
    const CsvTable& table_;
    const CsvTable::Record& record_;
};

Fields payslipRecord(const RowValues& values, const std::string& period)
{
    const auto gross = values.amount("gross_amount", "gross amount");
    const auto deduction = values.amount("deduction_amount", "deduction");
    const auto net = values.amount("net_amount", "net amount");
    // Compared in cents and without tolerance: 2,850.00 less 350.00 must be 2,500.00, and 2,500.01
    // is refused. A deduction above the gross amount always fails, because net cannot be negative;
    // the message then says "below zero", which amountText could not show.
    if (gross - deduction != net)
        throw RowRefusal{"the net amount " + amountText(net) + " is not the gross amount less the deduction (" +
                         (gross >= deduction ? amountText(gross - deduction) : "below zero") + ")"};
    const std::string forex = values.get("forex_rate");
    // Parsed only to check it, with up to four decimals and not zero. The record keeps the rate as
    // the file has it, while the amounts are written anew, so "2850" is stored as "2,850.00".
    const auto rate = fixedPoint(forex, 4);
    if (!rate || *rate == 0) throw RowRefusal{"the forex rate \"" + forex + "\" is not a rate like 56.12"};
    return Fields{{"PayrollDate", period},
                  {"GrossAmount", amountText(gross)},
                  {"DeductionAmount", amountText(deduction)},
                  {"NetAmount", amountText(net)},
                  {"ForexRate", forex}};
}

Fields allotmentRecord(const RowValues& values, Month month, const std::string& period, const User& allottee)
{
    const auto amount = values.amount("amount", "amount");
    const std::string date = values.get("deposited_date");
    const auto depositedIn = isoDate(date);
    if (!depositedIn) throw RowRefusal{"the deposited date \"" + date + "\" is not a date like 2025-06-05"};
    // Whole months are compared, so for May 2025 a deposit on 2025-05-01 or in any later month
    // passes and one on 2025-04-30 is refused.
    if (depositedIn->index() < month.index()) throw RowRefusal{"it was deposited before " + period};
    return Fields{{"AllotmentPeriod", period},
                  {"AllotteeName", allottee.fullName()},
                  {"Amount", amountText(amount)},
                  {"DepositedDate", date}};
}

std::string rowList(const std::vector<int>& rows)
{
    std::string text;
    for (const int row : rows) text += (text.empty() ? "" : ", ") + std::to_string(row);
    return text;
}

}  // namespace

RecordsImport::RecordsImport(ServiceContext& context) : context_(context) {}

std::string_view RecordsImport::collectionOf(RecordKind kind)
{
    return columnsOf(kind).collection;
}

ImportPreview RecordsImport::preview(RecordKind kind, const std::string& monthText, std::string_view csv) const
{
    const auto month = isoMonth(monthText);
    if (!month) throw DeskError("The month \"" + monthText + "\" is not a month like 2025-05.");
    // Checked before parsing, so an oversized file costs no parsing work.
    if (csv.size() > kMaxFileBytes)
        throw DeskError("The file is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB.");
    const CsvTable table = CsvTable::parse(csv);
    const ColumnSpec& spec = columnsOf(kind);
    for (const auto name : spec.required) {
        if (!table.column(name)) throw DeskError("The header has no column " + std::string(name) + ".");
    }
    if (table.records().size() > kMaxRows)
        throw DeskError("The file has more than " + std::to_string(kMaxRows) + " rows.");

    ImportPreview out{kind, monthText, periodText(*month), {}, {}, {}, std::string(csv)};
    for (const auto& column : table.columns()) {
        if (column != kMonthColumn &&
            std::find(spec.required.begin(), spec.required.end(), column) == spec.required.end())
            out.ignoredColumns.push_back(column);
    }
    // Safe to dereference because control_id is among the required columns just checked.
    const auto idColumn = *table.column("control_id");
    // Gathered over the whole file before any row is judged, so that every row of a repeated id is
    // refused, the first included: an id on rows 2 and 5 refuses both. Rows with a wrong number of
    // fields are left out, as their values may sit under the wrong columns.
    std::map<std::string, std::vector<int>> rowsOf;
    for (const auto& record : table.records()) {
        if (record.fields.size() == table.columns().size()) rowsOf[record.fields[idColumn]].push_back(record.row);
    }
    const std::string collection(collectionOf(kind));
    for (const auto& record : table.records()) {
        // A short row may end before the id column; it is then listed with an empty id.
        const std::string controlId = record.fields.size() > idColumn ? record.fields[idColumn] : std::string();
        // The checks run in this order for a reason: the field count comes first because later
        // steps index by column, and the person is known to exist before their type and name are
        // used.
        try {
            if (record.fields.size() != table.columns().size())
                throw RowRefusal{"it has " + std::to_string(record.fields.size()) + " fields where the header has " +
                                 std::to_string(table.columns().size())};
            if (controlId.empty()) throw RowRefusal{"it has no control id"};
            if (rowsOf[controlId].size() > 1)
                throw RowRefusal{"control id " + controlId + " is on more than one row (" + rowList(rowsOf[controlId]) +
                                 ")"};
            const auto person = context_.store.userByControlId(controlId);
            if (!person) throw RowRefusal{"no one has the control id " + controlId};
            if (person->type != spec.person)
                throw RowRefusal{person->fullName() + " is not " + std::string(spec.personWord)};
            const RowValues values(table, record);
            const std::string rowMonth = values.get(kMonthColumn);
            // The row may give its month in either form, "2025-05" or "May 2025".
            if (!rowMonth.empty() && rowMonth != monthText && rowMonth != out.period)
                throw RowRefusal{"it is for " + rowMonth + ", not " + out.period};
            ImportRow row{record.row, controlId, person->fullName(),
                          kind == RecordKind::Payslips ? payslipRecord(values, out.period)
                                                       : allotmentRecord(values, *month, out.period, *person),
                          0};
            // Only the newest stored entry decides. If it is of May 2025, importing May replaces
            // it, June is added as new, and April is refused.
            const auto latest = context_.store.entries(collection, controlId, EntryOrder::Newest, 0, 1);
            if (!latest.empty()) {
                const auto& stored = latest.front();
                const auto storedMonth = periodMonth(stored.fields.get(spec.periodField));
                if (storedMonth && storedMonth->index() > month->index())
                    throw RowRefusal{"the " + std::string(spec.recordWord) + " of " + periodText(*storedMonth) +
                                     " is there already; an earlier month would take its place in the app"};
                // month is set here, so a stored period that could not be read compares unequal
                // and the row counts as new.
                if (storedMonth == month) row.replacesEntry = stored.id;
            }
            out.accepted.push_back(std::move(row));
        } catch (const RowRefusal& refusal) {
            out.refused.push_back(RefusedRow{record.row, controlId, refusal.reason});
        }
    }
    return out;
}

DeskChange RecordsImport::confirm(const ImportPreview& preview)
{
    const std::string collection(collectionOf(preview.kind));
    const std::string what = std::string(columnsOf(preview.kind).recordWord) + "s of " + preview.period;
    if (preview.accepted.empty()) throw DeskError("No row of the file can be imported.");
    std::size_t replaced = 0;
    // The comparison comes before the first write and covers the accepted rows with the entries
    // they replace, so the ids used below are current. A change that alters only the refused rows
    // does not stop the import. The call needs this-> because the parameter hides the method of
    // the same name.
    context_.store.inTransaction([&] {
        // Checked again under the transaction, so what is stored is what the staff saw.
        if (this->preview(preview.kind, preview.month, preview.csv).accepted != preview.accepted)
            throw DeskError("The records have changed since the preview; preview the file again.");
        for (const auto& row : preview.accepted) {
            // Zero marks a month that is new for the person, which is added; anything else is the
            // id of the entry to overwrite.
            if (row.replacesEntry != 0) {
                context_.store.updateEntry(collection, row.replacesEntry, Entry{"", row.record});
                ++replaced;
            } else {
                context_.store.addEntry(collection, row.controlId, Entry{"", row.record});
            }
        }
    });
    std::string summary = "imported " + std::to_string(preview.accepted.size()) + " " + what;
    if (replaced > 0) summary += " (" + std::to_string(replaced) + " in place of the month's earlier import)";
    if (!preview.refused.empty()) summary += "; " + std::to_string(preview.refused.size()) + " rows refused";
    return DeskChange{what, summary};
}

}  // namespace velmora
