/*
 * Keeps one SQLCipher connection and returns query results as rows of text. open sets db_ only
 * after a first read has proved the key, so a non-null db_ means a readable database; openRekeying
 * is built on open. execute and transaction both go through run, which prepares, binds, steps and
 * finalises a single statement and reports any error as false. Values read on the way pass through
 * columnText, which swaps empty and zero ones for the text the caller chose.
 */
#include "Database.h"

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <cstdlib>

// A name already present is overwritten in place. When a query yields two columns of the same
// name, the later value wins but sits at the earlier position.
void SqlRow::set(std::string column, std::optional<std::string> value)
{
    for (auto& c : columns_)
        if (c.first == column) {
            c.second = std::move(value);
            return;
        }
    columns_.emplace_back(std::move(column), std::move(value));
}

// The pointer leads into columns_ and may dangle after the next set that adds a column.
const SqlRow::Column* SqlRow::find(const std::string& column) const
{
    for (const auto& c : columns_)
        if (c.first == column) return &c;
    return nullptr;
}

std::string SqlRow::operator[](const std::string& column) const
{
    const auto* c = find(column);
    return c && c->second ? *c->second : std::string();
}

bool SqlRow::isNull(const std::string& column) const
{
    const auto* c = find(column);
    return !c || !c->second;
}

Database::~Database()
{
    close();
}

Database::OpenResult Database::open(const std::string& path, const std::string& key)
{
    // The old connection goes first, so a failed open leaves none behind.
    close();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return OpenResult::CannotOpen;
    }
    // The key must come before anything reads the file; the page size before the first write.
    if (sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA cipher_page_size = 1024;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return OpenResult::CannotOpen;
    }
    // A wrong key "opens" fine and fails at the first read with SQLITE_NOTADB. Reading only,
    // so a file we cannot decrypt is never touched.
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return rc == SQLITE_NOTADB ? OpenResult::WrongKey : OpenResult::CannotOpen;
    }
    sqlite3_exec(db, "PRAGMA auto_vacuum = NONE;", nullptr, nullptr, nullptr);
    db_ = db;
    return OpenResult::Opened;
}

Database::OpenResult Database::openRekeying(const std::string& path, const std::string& key,
                                            const std::string& formerKey)
{
    const OpenResult result = open(path, key);
    // The former key is tried only after WrongKey, not when the file cannot be opened. If neither
    // key fits, the first result, WrongKey, is returned and the connection is closed.
    if (result != OpenResult::WrongKey || open(path, formerKey) != OpenResult::Opened) return result;
    // sqlite3_rekey rewrites every page in one transaction: a crash leaves the file under the
    // former key, to be re-keyed at the next start.
    if (sqlite3_rekey(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
        close();
        return OpenResult::CannotOpen;
    }
    // Opening again proves that the file now reads under the new key.
    return open(path, key);
}

void Database::close()
{
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Database::isEmptyOrZero(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return true;
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string core = text.substr(first, last - first + 1);
    // Decimal numbers only: "0x0" and "inf" are text, not numbers.
    if (core.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    // strtod does not clear errno itself. A number too small for a double, such as 1e-400, can
    // come back as 0 with ERANGE set, and must not count as zero.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(core.c_str(), &end);
    // The whole text has to be one number: " 0.00 " and "-0e5" are zero, while "00-00" stops at
    // the dash and stays text.
    return end == core.c_str() + core.size() && errno == 0 && v == 0.0;
}

namespace {

// Tries the name as given, then with each prefix. SQLite numbers parameters from 1, so 0 means the
// statement has no such parameter.
int parameterIndex(sqlite3_stmt* st, const std::string& name)
{
    if (const int i = sqlite3_bind_parameter_index(st, name.c_str())) return i;
    for (const char* prefix : {":", "@", "$"})
        if (const int i = sqlite3_bind_parameter_index(st, (prefix + name).c_str())) return i;
    return 0;
}

int bind(sqlite3_stmt* st, int index, const SqlValue& value)
{
    struct Binder {
        sqlite3_stmt* st;
        int i;
        int operator()(std::nullptr_t) const { return sqlite3_bind_null(st, i); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(st, i, v); }
        int operator()(double v) const { return sqlite3_bind_double(st, i, v); }
        int operator()(const std::string& v) const
        {
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the value need not outlive the
            // call. The explicit length keeps embedded null characters.
            return sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
    };
    return std::visit(Binder{st, index}, value);
}

std::optional<std::string> columnText(sqlite3_stmt* st, int c, const std::string& emptyString)
{
    // The type is asked before the text is fetched, because fetching text may convert the column
    // and make its type undefined.
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            if (sqlite3_column_int64(st, c) == 0) return emptyString;
            break;
        case SQLITE_FLOAT:
            if (sqlite3_column_double(st, c) == 0.0) return emptyString;
            break;
        default:
            break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    // The length is asked after the text, so it counts the bytes of the converted form.
    std::string value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
    if (Database::isEmptyOrZero(value)) return emptyString;
    return value;
}

}  // namespace

bool Database::run(const std::string& sql, const SqlParams& params, SqlRows* rows, const std::string& emptyString)
{
    if (!db_) return false;
    sqlite3_stmt* st = nullptr;
    // Only the first statement in the text is compiled; anything after it is ignored. Blank or
    // comment-only SQL compiles to a null statement and counts as a failure.
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return false;
    }
    bool ok = true;
    for (const auto& [name, value] : params) {
        const int index = parameterIndex(st, name);
        // One unknown name or failed bind stops the statement from being stepped at all.
        // Parameters of the statement that params leaves out are bound as null by SQLite.
        if (index == 0 || bind(st, index, value) != SQLITE_OK) ok = false;
    }
    SqlRows result;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        SqlRow row;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            row.set(sqlite3_column_name(st, c), columnText(st, c, emptyString));
        result.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    if (!ok || rc != SQLITE_DONE) return false;
    // Rows are handed over only after SQLITE_DONE, so an error halfway leaves the caller's list
    // untouched.
    if (rows) *rows = std::move(result);
    return true;
}

SqlRows Database::execute(const std::string& sql, const std::string& emptyString, const SqlParams& params)
{
    SqlRows rows;
    if (!run(sql, params, &rows, emptyString)) return {};
    return rows;
}

bool Database::transaction(const std::vector<std::pair<std::string, SqlParams>>& statements)
{
    // IMMEDIATE takes the write lock at once, so a competing writer makes this fail before any
    // statement has run. SQLite does not nest BEGIN, so a call inside an open transaction also
    // gives false.
    if (!run("BEGIN IMMEDIATE;", {}, nullptr, "")) return false;
    for (const auto& [sql, params] : statements) {
        if (!run(sql, params, nullptr, "")) {
            run("ROLLBACK;", {}, nullptr, "");
            return false;
        }
    }
    if (run("COMMIT;", {}, nullptr, "")) return true;
    // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail.
    run("ROLLBACK;", {}, nullptr, "");
    return false;
}
