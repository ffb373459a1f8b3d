#pragma once
// The app's one encrypted database connection. Statements run synchronously on the UI
// thread; values from outside reach SQL only as bound named parameters.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
// Parameter names as they appear in the statement (":name"); a bare "name" means ":name".
using SqlParams = std::vector<std::pair<std::string, SqlValue>>;

// One result row: column name to value, in the statement's column order; std::nullopt for a
// column that holds nothing.
class SqlRow {
public:
    using Column = std::pair<std::string, std::optional<std::string>>;

    void set(std::string column, std::optional<std::string> value);
    // The value as text; "" for a null or missing column.
    std::string operator[](const std::string& column) const;
    bool isNull(const std::string& column) const;
    bool has(const std::string& column) const { return find(column) != nullptr; }
    const std::vector<Column>& columns() const { return columns_; }

private:
    const Column* find(const std::string& column) const;
    std::vector<Column> columns_;
};

using SqlRows = std::vector<SqlRow>;

class Database {
public:
    enum class OpenResult { Opened, CannotOpen, WrongKey };

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens or creates the file, keyed. A file that does not decrypt under the key is left
    // exactly as it was and the connection stays closed.
    OpenResult open(const std::string& path, const std::string& key);
    // Opens under `key`; a file still under `formerKey` (from before keys per install) is
    // re-keyed to `key` in place first, so that it no longer opens under the former one.
    OpenResult openRekeying(const std::string& path, const std::string& key, const std::string& formerKey);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs one statement. On any error, or with no open connection, gives an empty list.
    // Values that are empty or read as zero come back as `emptyString`; nulls stay null.
    SqlRows execute(const std::string& sql, const std::string& emptyString = "0", const SqlParams& params = {});
    // Runs statements in one transaction; rolls back and gives false if any fails.
    bool transaction(const std::vector<std::pair<std::string, SqlParams>>& statements);

    // The empty-or-zero rule, exposed for its tests.
    static bool isEmptyOrZero(const std::string& text);

private:
    bool run(const std::string& sql, const SqlParams& params, SqlRows* rows, const std::string& emptyString);
    sqlite3* db_ = nullptr;
};
