#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A CSV file as spreadsheets save it: comma-separated fields, quoted where they hold commas,
// quotes or line breaks ("" for a quote), CRLF or LF line ends, a UTF-8 byte-order mark or
// none, and a header row naming the columns. Blank rows are skipped.
class CsvTable {
public:
    struct Record {
        int row = 0;  // the row's number in the file, the header being row 1
        std::vector<std::string> fields;
    };

    // Throws DeskError when the file is not UTF-8 text, has no header, or a quote is unclosed.
    static CsvTable parse(std::string_view text);

    // The header's names, trimmed and lower-cased, blanks and hyphens as underscores.
    [[nodiscard]] const std::vector<std::string>& columns() const { return columns_; }
    [[nodiscard]] std::optional<std::size_t> column(std::string_view name) const;
    [[nodiscard]] const std::vector<Record>& records() const { return records_; }

private:
    std::vector<std::string> columns_;
    std::vector<Record> records_;
};

}  // namespace velmora
