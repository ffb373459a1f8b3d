#pragma once

#include "services/ServiceContext.h"
#include "services/agency/DeskChange.h"
#include "store/Fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class RecordKind { Payslips, Allotments };

// A row that will be stored: the person, and the record as the app's query answers it.
struct ImportRow {
    int row = 0;
    std::string controlId, name;
    Fields record;
    // The stored record of this month that this one replaces; 0: the month is new for the person.
    std::int64_t replacesEntry = 0;

    bool operator==(const ImportRow&) const = default;
};

struct RefusedRow {
    int row = 0;
    std::string controlId;  // as the row has it; may be empty or unknown
    std::string reason;
};

// What an import would store and what it refuses, before anything is stored.
struct ImportPreview {
    RecordKind kind = RecordKind::Payslips;
    std::string month;   // YYYY-MM
    std::string period;  // the month as the app shows it: "May 2025"
    std::vector<std::string> ignoredColumns;
    std::vector<ImportRow> accepted;
    std::vector<RefusedRow> refused;
    std::string csv;  // the file, checked again when confirmed
};

// Payslips (crew members) or allotments (allottees) of one month from a CSV file, one row a
// person; the columns are in docs/console.md. A preview stores nothing; the confirm stores
// the accepted rows in one transaction, and the app's payslip and allotment queries then
// answer them. Each person's record of the month is replaced, never doubled.
class RecordsImport {
public:
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxRows = 20000;

    explicit RecordsImport(ServiceContext& context);

    // Throws DeskError when the month or the file as a whole cannot be read.
    [[nodiscard]] ImportPreview preview(RecordKind kind, const std::string& month, std::string_view csv) const;
    // Checks the file again; when the store has changed what the preview accepted (a person
    // removed, a later month imported meanwhile), stores nothing and throws DeskError.
    DeskChange confirm(const ImportPreview& preview);

    static std::string_view collectionOf(RecordKind kind);

private:
    ServiceContext& context_;
};

}  // namespace velmora
