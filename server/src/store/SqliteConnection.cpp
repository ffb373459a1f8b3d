#include "store/SqliteConnection.h"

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

} // namespace

SqliteConnection::SqliteConnection(const std::string& path, std::shared_ptr<SqliteShared> shared)
    : shared_(std::move(shared)), transactionLock_(shared_->writeLock, std::defer_lock)
{
    configureOnce();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open SQLite file " + path + ": " + reason);
    }
    // Writers queue behind each other instead of failing at once.
    sqlite3_busy_timeout(db_, 10000);
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"})
        execute(pragma);
    // Prepared now, so ending a snapshot later (in the destructor too) never has to prepare.
    for (const char* control : {"BEGIN", "ROLLBACK"})
        prepared(control);
}

SqliteConnection::~SqliteConnection()
{
    endSnapshot();
    for (auto& [sql, statement] : statements_)
        sqlite3_finalize(statement);
    sqlite3_close(db_);
}

sqlite3_stmt* SqliteConnection::prepared(std::string_view sql)
{
    if (auto it = statements_.find(sql); it != statements_.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        fail("prepare");
    statements_.emplace(std::string(sql), statement);
    return statement;
}

SqlRows SqliteConnection::run(std::string_view sql, std::span<const SqlValue> params)
{
    sqlite3_stmt* statement = prepared(sql);
    if (transactionLock_.owns_lock())
        return step(statement, sql, params);
    return sqlite3_stmt_readonly(statement) ? read(statement, sql, params) : write(statement, sql, params);
}

SqlRows SqliteConnection::read(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params)
{
    useSnapshot();
    if (!snapshotOpen_)
        return step(statement, sql, params);
    // Within one snapshot the same statement with the same values reads the same rows: the
    // store's statements take times as parameters and call no clock or random function.
    std::string key = memoKey(statement, params);
    if (auto it = memo_.find(key); it != memo_.end())
        return it->second;
    try {
        SqlRows rows = step(statement, sql, params);
        if (memo_.size() < kMemoEntries)
            memo_.emplace(std::move(key), rows);
        return rows;
    } catch (...) {
        endSnapshot();
        throw;
    }
}

SqlRows SqliteConnection::write(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params)
{
    // A write from inside a read snapshot would fail once another write has committed since.
    endSnapshot();
    std::lock_guard writing(shared_->writeLock);
    SqlRows rows = step(statement, sql, params);
    shared_->commits.fetch_add(1, std::memory_order_release);
    return rows;
}

SqlRows SqliteConnection::step(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params)
{
    StatementReset reset{statement};
    for (std::size_t i = 0; i < params.size(); ++i)
        bindValue(statement, static_cast<int>(i + 1), params[i]);
    SqlRows rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return rows;
        if (rc != SQLITE_ROW)
            fail(sql);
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

void SqliteConnection::execute(std::string_view sql)
{
    step(prepared(sql), sql, {});
}

void SqliteConnection::useSnapshot()
{
    const auto now = Clock::now();
    const std::uint64_t commits = shared_->commits.load(std::memory_order_acquire);
    if (snapshotOpen_ && commits == snapshotCommits_ && now - snapshotTaken_ < shared_->snapshotReuse)
        return;
    endSnapshot();
    if (shared_->snapshotReuse.count() <= 0)
        return;
    // The snapshot itself is taken by the first read after BEGIN, so it holds every write
    // counted in `commits`.
    execute("BEGIN");
    snapshotOpen_ = true;
    snapshotTaken_ = now;
    snapshotCommits_ = commits;
}

void SqliteConnection::endSnapshot()
{
    if (!snapshotOpen_)
        return;
    snapshotOpen_ = false;
    memo_.clear();
    if (sqlite3_get_autocommit(db_))
        return;
    // A read-only transaction has nothing to lose; ending it never fails the caller.
    sqlite3_stmt* end = prepared("ROLLBACK");
    sqlite3_step(end);
    sqlite3_reset(end);
}

void SqliteConnection::idle()
{
    if (snapshotOpen_ && Clock::now() - snapshotTaken_ >= shared_->snapshotReuse)
        endSnapshot();
}

std::string SqliteConnection::memoKey(sqlite3_stmt* statement, std::span<const SqlValue> params)
{
    std::string key(reinterpret_cast<const char*>(&statement), sizeof statement);
    for (const SqlValue& value : params) {
        key += static_cast<char>('0' + value.index());
        if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            key.append(reinterpret_cast<const char*>(integer), sizeof *integer);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            const std::size_t size = text->size();
            key.append(reinterpret_cast<const char*>(&size), sizeof size).append(*text);
        }
    }
    return key;
}

void SqliteConnection::begin()
{
    endSnapshot();
    transactionLock_.lock();
    try {
        execute("BEGIN IMMEDIATE");
    } catch (...) {
        transactionLock_.unlock();
        throw;
    }
}

void SqliteConnection::commit()
{
    execute("COMMIT");
    shared_->commits.fetch_add(1, std::memory_order_release);
    transactionLock_.unlock();
}

void SqliteConnection::rollback()
{
    snapshotOpen_ = false;
    memo_.clear();
    if (!sqlite3_get_autocommit(db_))
        execute("ROLLBACK");
    if (transactionLock_.owns_lock())
        transactionLock_.unlock();
}

void SqliteConnection::fail(std::string_view what) const
{
    throw StoreError("SQLite: " + std::string(sqlite3_errmsg(db_)) + " (" + std::string(what.substr(0, 80)) + ")");
}

} // namespace velmora
