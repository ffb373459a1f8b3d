#include "store/SqliteBackup.h"

#include "store/SqlStore.h"
#include "store/Store.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>

namespace velmora {

namespace {

constexpr const char* kSelectVersion = "SELECT version FROM schema_version";
constexpr const char* kQuickCheck = "PRAGMA quick_check";
constexpr const char* kSingleFile = "PRAGMA journal_mode=DELETE";
constexpr const char* kCountUsers = "SELECT COUNT(*) FROM users";
// A busy lock (a checkpoint, a writer of the old journal mode) is waited for this often, 50 ms apart.
constexpr int kBusyRetries = 600;

// One connection of its own: the copy must not share the server's prepared statements or snapshots.
class Database {
public:
    Database(const std::string& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open " + path + ": " + reason);
        }
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* get() const { return db_; }
    // The first column of the first row as text; nothing when the statement fails or has no row.
    std::optional<std::string> firstValue(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return std::nullopt;
        }
        std::optional<std::string> value;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

// One step copies every page inside one read transaction, so the copy is the store at one
// moment; in WAL mode the servers' writes go on meanwhile.
void copyPages(const Database& from, const Database& to, const std::string& what)
{
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) throw StoreError(what + ": " + sqlite3_errmsg(to.get()));
    int result = SQLITE_OK;
    for (int tries = 0; tries < kBusyRetries; ++tries) {
        result = sqlite3_backup_step(backup, -1);
        if (result != SQLITE_BUSY && result != SQLITE_LOCKED) break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(backup);
    if (result != SQLITE_DONE) throw StoreError(what + ": " + sqlite3_errstr(result));
}

bool holdsPeople(const std::string& path)
{
    const Database database(path, SQLITE_OPEN_READWRITE);
    const auto users = database.firstValue(kCountUsers);
    return !users || *users != "0";
}

}  // namespace

std::int64_t SqliteBackup::schemaVersion(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path)) throw StoreError(path + ": no such file");
    const Database database(path, SQLITE_OPEN_READWRITE);
    const auto version = database.firstValue(kSelectVersion);
    const std::int64_t number = version ? std::stoll(*version) : 0;
    if (number < 1) throw StoreError(path + " is not a Velmora store");
    if (number > SqlStore::schemaVersion())
        throw StoreError(path + " has schema version " + *version + ", newer than this program knows (" +
                         std::to_string(SqlStore::schemaVersion()) + "); use a newer velmora-admin");
    return number;
}

void SqliteBackup::save(const std::string& store, const std::string& copy)
{
    if (std::filesystem::exists(copy)) throw StoreError(copy + " already exists; give a new file for the copy");
    schemaVersion(store);
    // Written under another name first, so that a copy cut short never looks like a finished one.
    const std::string partial = copy + ".partial";
    std::filesystem::remove(partial);
    try {
        {
            const Database from(store, SQLITE_OPEN_READWRITE);
            const Database to(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            copyPages(from, to, "copying " + store);
            // One self-contained file: no WAL beside it to forget.
            to.firstValue(kSingleFile);
            if (to.firstValue(kQuickCheck) != "ok") throw StoreError("the copy of " + store + " does not check out");
        }
        schemaVersion(partial);
        std::filesystem::rename(partial, copy);
    } catch (...) {
        std::filesystem::remove(partial);
        throw;
    }
}

void SqliteBackup::restore(const std::string& copy, const std::string& store, bool overwrite)
{
    schemaVersion(copy);
    if (std::filesystem::exists(store) && std::filesystem::equivalent(copy, store))
        throw StoreError("the copy and the store are the same file");
    if (!overwrite && std::filesystem::exists(store) && std::filesystem::file_size(store) > 0 && holdsPeople(store))
        throw StoreError(store + " holds a store already; stop the servers on it and give --overwrite to replace it");
    const Database from(copy, SQLITE_OPEN_READWRITE);
    const Database to(store, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copyPages(from, to, "restoring " + copy);
}

}  // namespace velmora
