#include "store/SqliteHandle.h"

#include "store/Store.h"

#include <sqlite3.h>

#include <mutex>

namespace velmora {

namespace {

// Resets a statement however the step loop ends, so a cached statement never holds a lock.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset()
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

void bindValue(sqlite3_stmt* statement, int index, const SqlValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        sqlite3_bind_int64(statement, index, *integer);
    else if (const auto* text = std::get_if<std::string>(&value))
        sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(statement, index);
}

// SQLite's default page cache (2 MiB a connection) let the hot tables of a few thousand people
// fall out of it, and each miss is a pread. Pages are kept only as they are read, so a small
// store costs no more than its size; 32 MiB holds the hot pages of tens of thousands of people.
constexpr const char* kCacheSize = "PRAGMA cache_size=-32768";

// Memory statistics take a process-wide mutex on every allocation; the server's threads would
// queue on it. It must be switched off before SQLite initialises.
void configureOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_initialize();
    });
}

}  // namespace

SqliteHandle::SqliteHandle(const std::string& path)
{
    configureOnce();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open SQLite file " + path + ": " + reason);
    }
    // Writers of other processes are waited for instead of failing at once.
    sqlite3_busy_timeout(db_, 10000);
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON", kCacheSize})
        execute(pragma);
    // Prepared now, so that ending a transaction later (in a destructor too) never has to.
    prepared("ROLLBACK");
}

SqliteHandle::~SqliteHandle()
{
    endQuietly();
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

sqlite3_stmt* SqliteHandle::prepared(std::string_view sql)
{
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        fail("prepare");
    statements_.emplace(std::string(sql), statement);
    return statement;
}

SqlRows SqliteHandle::step(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params)
{
    StatementReset reset{statement};
    for (std::size_t i = 0; i < params.size(); ++i) bindValue(statement, static_cast<int>(i + 1), params[i]);
    SqlRows rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) return rows;
        if (rc != SQLITE_ROW) fail(sql);
        std::vector<std::optional<std::string>> values;
        values.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                values.emplace_back();
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            values.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
        }
        rows.emplace_back(std::move(values));
    }
}

void SqliteHandle::endQuietly()
{
    if (!inTransaction()) return;
    sqlite3_stmt* end = prepared("ROLLBACK");
    sqlite3_step(end);
    sqlite3_reset(end);
}

bool SqliteHandle::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

void SqliteHandle::onCommit(std::function<void(int frames)> hook)
{
    commitHook_ = std::move(hook);
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int frames) {
            static_cast<SqliteHandle*>(self)->commitHook_(frames);
            return SQLITE_OK;
        },
        this);
}

void SqliteHandle::checkpoint()
{
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void SqliteHandle::fail(std::string_view what) const
{
    throw StoreError("SQLite: " + std::string(sqlite3_errmsg(db_)) + " (" + std::string(what.substr(0, 80)) + ")");
}

}  // namespace velmora
