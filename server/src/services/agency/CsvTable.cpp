/*
 * Turns CSV text into a header and numbered records. parse drops the byte-order mark, checks the
 * encoding, then lets a Reader cut the text record by record until it is used up. The first record
 * that is not blank becomes the column names, and later ones become rows. Callers look a column up
 * by its normalised name and use the index on a record's fields.
 */
#include "services/agency/CsvTable.h"

#include "http/TextCheck.h"
#include "services/agency/DeskError.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Gives headers typed in different ways one spelling: " Control-ID " becomes "_control_id_" and
// then, without its outer underscores, "control_id".
std::string columnName(std::string_view text)
{
    std::string name;
    // The unsigned char matters: tolower is undefined for the negative values a plain char may
    // hold in UTF-8 text.
    for (unsigned char c : text) name += (c == ' ' || c == '-') ? '_' : static_cast<char>(std::tolower(c));
    const auto first = name.find_first_not_of('_');
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of('_') - first + 1);
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Reads records one at a time; `at` moves past each record's line end.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    [[nodiscard]] bool done() const { return at_ >= text_.size(); }

    // Each pass reads one field and then the character that ended it. A comma at the very end of
    // the text still yields a last, empty field, so "a," has two.
    std::vector<std::string> next(int row)
    {
        std::vector<std::string> fields;
        for (;;) {
            fields.push_back(at(at_) == '"' ? quoted(row) : plain());
            if (done()) return fields;
            const char c = text_[at_++];
            if (c == ',') continue;
            // CRLF is taken as one line end; a lone CR or LF ends the record too.
            if (c == '\r' && at(at_) == '\n') ++at_;
            return fields;  // a line end
        }
    }

private:
    // Past the end this gives a zero character, so callers can look ahead without checking the
    // length first.
    [[nodiscard]] char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    // Stops at the separator without consuming it, which next relies on to tell a comma from a
    // line end.
    std::string plain()
    {
        const auto end = std::min(text_.find_first_of(",\r\n", at_), text_.size());
        std::string field = trimmed(text_.substr(at_, end - at_));
        at_ = end;
        return field;
    }

    // Starts on the opening quote. Commas and line breaks inside are kept and nothing is trimmed;
    // "a ""b""" reads as a "b".
    std::string quoted(int row)
    {
        std::string field;
        for (++at_;; ++at_) {
            if (done()) throw DeskError("Row " + std::to_string(row) + " has a quote that is never closed.");
            if (text_[at_] != '"') {
                field += text_[at_];
            } else if (at(at_ + 1) == '"') {
                field += '"';
                // Steps over the first quote of the pair; the loop's own step passes the second.
                ++at_;
            } else {
                break;
            }
        }
        ++at_;  // the closing quote
        while (at(at_) == ' ' || at(at_) == '\t') ++at_;
        if (!done() && std::string_view(",\r\n").find(text_[at_]) == std::string_view::npos)
            throw DeskError("Row " + std::to_string(row) + " has text after a closing quote.");
        return field;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool blank(const std::vector<std::string>& fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
}

}  // namespace

CsvTable CsvTable::parse(std::string_view text)
{
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (!TextCheck::isClean(text))
        throw DeskError("The file is not UTF-8 text; save it from the spreadsheet as CSV UTF-8.");
    CsvTable table;
    Reader reader(text);
    // Blank records are counted as well, so the row in an error matches the file. A record with
    // line breaks inside quotes counts as one row.
    for (int row = 1; !reader.done(); ++row) {
        auto fields = reader.next(row);
        if (blank(fields)) continue;
        if (table.columns_.empty()) {
            std::transform(fields.begin(), fields.end(), std::back_inserter(table.columns_), columnName);
            continue;
        }
        // The number of fields is not compared with the header, so a record may be shorter than a
        // column's index.
        table.records_.push_back(Record{row, std::move(fields)});
    }
    if (table.columns_.empty()) throw DeskError("The file is empty; it needs a header row naming the columns.");
    return table;
}

// If two columns share a name, the first is found.
std::optional<std::size_t> CsvTable::column(std::string_view name) const
{
    const auto it = std::find(columns_.begin(), columns_.end(), name);
    if (it == columns_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - columns_.begin());
}

}  // namespace velmora
