#pragma once

#include "store/SqlConnection.h"
#include "store/SqliteHandle.h"
#include "store/TicketLock.h"
#include "store/WriteGroup.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

// What the connections of one store share.
struct SqliteShared {
    SqliteShared(const std::string& path, std::chrono::microseconds snapshotReuse);

    // Writers of this process take turns in the order they asked, instead of in SQLite's busy
    // handler, which sleeps in steps of milliseconds.
    TicketLock writeLock;
    // Every write of this process, by the holder of `writeLock`: one connection that alone
    // changes the file keeps its page cache, where writers taking turns on their own
    // connections each read back what the others changed.
    SqliteHandle writer;
    // Single writes outside transactions, written together while they arrive together.
    WriteGroup writeGroup;
    // Counts this process's committed writes; a read snapshot taken before the latest is not reused.
    std::atomic<std::uint64_t> commits{0};
    // Set when the WAL has grown enough to be copied back; an idle connection does it, so no
    // writer waits for a checkpoint's disk flush.
    std::atomic<bool> checkpointDue{false};
    // How long a read snapshot serves further reads. Writes by other processes on the file can
    // take this long to be seen; zero takes a new snapshot for every read.
    const std::chrono::microseconds snapshotReuse;
};

// Reads outside a transaction share one read snapshot until this process writes or the
// snapshot is older than `snapshotReuse`: beginning a read costs SQLite a file lock and a
// process-wide mutex, which were most of the time of a small read. Reads repeated within a
// snapshot are answered from a memo of that snapshot. Writes and transactions go to the
// shared writer. `idle()` ends a snapshot that nothing uses any more, so an idle connection
// never holds back WAL checkpoints, and runs a checkpoint that is due.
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

    SqlRows read(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params);
    SqlRows write(std::string_view sql, std::span<const SqlValue> params);
    void writeBatch(std::span<WriteGroup::Write* const> batch);
    static std::string memoKey(sqlite3_stmt* statement, std::span<const SqlValue> params);
    void useSnapshot();
    void endSnapshot();

    std::shared_ptr<SqliteShared> shared_;
    SqliteHandle reader_;
    std::unique_lock<TicketLock> transactionLock_;
    bool snapshotOpen_ = false;
    Clock::time_point snapshotTaken_;
    std::uint64_t snapshotCommits_ = 0;
    // Bounded: one snapshot serves at most a few milliseconds of reads.
    static constexpr std::size_t kMemoEntries = 256;
    std::unordered_map<std::string, SqlRows> memo_;
};

}  // namespace velmora
