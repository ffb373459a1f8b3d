#pragma once

#include "store/SqlConnection.h"
#include "store/TicketLock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

// What the connections of one store share.
struct SqliteShared {
    // Writers of this process queue on it in turn instead of in SQLite's busy handler, which
    // sleeps in steps of milliseconds.
    TicketLock writeLock;
    // Counts this process's committed writes; a read snapshot taken before the latest is not reused.
    std::atomic<std::uint64_t> commits{0};
    // How long a read snapshot serves further reads. Writes by other processes on the file can
    // take this long to be seen; zero takes a new snapshot for every read.
    std::chrono::microseconds snapshotReuse{0};
};

// Reads outside a transaction share one read snapshot until this process writes or the
// snapshot is older than `snapshotReuse`: beginning a read costs SQLite a file lock and a
// process-wide mutex, which were most of the time of a small read. Reads repeated within a
// snapshot are answered from a memo of that snapshot. `idle()` ends a snapshot that nothing
// uses any more, so an idle connection never holds back WAL checkpoints.
class SqliteConnection : public SqlConnection {
public:
    SqliteConnection(const std::string& path, std::shared_ptr<SqliteShared> shared);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlRows run(std::string_view sql, std::span<const SqlValue> params) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void idle() override;

private:
    using Clock = std::chrono::steady_clock;

    sqlite3_stmt* prepared(std::string_view sql);
    SqlRows step(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params);
    void execute(std::string_view sql);
    SqlRows read(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params);
    SqlRows write(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params);
    static std::string memoKey(sqlite3_stmt* statement, std::span<const SqlValue> params);
    void useSnapshot();
    void endSnapshot();
    [[noreturn]] void fail(std::string_view what) const;

    sqlite3* db_ = nullptr;
    std::shared_ptr<SqliteShared> shared_;
    std::unique_lock<TicketLock> transactionLock_;
    bool snapshotOpen_ = false;
    Clock::time_point snapshotTaken_;
    std::uint64_t snapshotCommits_ = 0;
    // Bounded: one snapshot serves at most a few milliseconds of reads.
    static constexpr std::size_t kMemoEntries = 256;
    std::unordered_map<std::string, SqlRows> memo_;
    // Hashed: an ordered map compared the long, alike SQL texts several times per statement.
    struct SqlHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, SqlHash, std::equal_to<>> statements_;
};

} // namespace velmora
