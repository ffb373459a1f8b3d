#include "store/SqliteConnection.h"

#include <sqlite3.h>

namespace velmora {

namespace {
// SQLite's own threshold for copying the WAL back; far past it a writer does it itself, so the
// WAL stays bounded even when no connection is ever idle.
constexpr int kCheckpointFrames = 1000;
constexpr int kWriterCheckpointFrames = 8 * kCheckpointFrames;
}  // namespace

SqliteShared::SqliteShared(const std::string& path, std::chrono::microseconds reuse)
    : writer(path), snapshotReuse(reuse)
{
    writer.onCommit([this](int frames) {
        if (frames >= kWriterCheckpointFrames)
            writer.checkpoint();
        else if (frames >= kCheckpointFrames)
            checkpointDue.store(true, std::memory_order_relaxed);
    });
}

SqliteConnection::SqliteConnection(const std::string& path, std::shared_ptr<SqliteShared> shared)
    : shared_(std::move(shared)), reader_(path), transactionLock_(shared_->writeLock, std::defer_lock)
{
    reader_.prepared("BEGIN");
}

SqliteConnection::~SqliteConnection()
{
    if (transactionLock_.owns_lock()) shared_->writer.endQuietly();
}

SqlRows SqliteConnection::run(std::string_view sql, std::span<const SqlValue> params)
{
    if (transactionLock_.owns_lock()) return shared_->writer.run(sql, params);
    sqlite3_stmt* statement = reader_.prepared(sql);
    return sqlite3_stmt_readonly(statement) ? read(statement, sql, params) : write(sql, params);
}

SqlRows SqliteConnection::read(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params)
{
    useSnapshot();
    if (!snapshotOpen_) return reader_.step(statement, sql, params);
    // Within one snapshot the same statement with the same values reads the same rows: the
    // store's statements take times as parameters and call no clock or random function.
    std::string key = memoKey(statement, params);
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    try {
        SqlRows rows = reader_.step(statement, sql, params);
        if (memo_.size() < kMemoEntries) memo_.emplace(std::move(key), rows);
        return rows;
    } catch (...) {
        endSnapshot();
        throw;
    }
}

SqlRows SqliteConnection::write(std::string_view sql, std::span<const SqlValue> params)
{
    // The write makes the snapshot stale; holding it on would only keep the WAL from being
    // copied back and started over.
    endSnapshot();
    return shared_->writeGroup.submit(sql, params,
                                      [this](std::span<WriteGroup::Write* const> batch) { writeBatch(batch); });
}

void SqliteConnection::writeBatch(std::span<WriteGroup::Write* const> batch)
{
    SqliteHandle& writer = shared_->writer;
    std::lock_guard writing(shared_->writeLock);
    if (batch.size() == 1) {
        try {
            batch.front()->rows = writer.run(batch.front()->sql, batch.front()->params);
        } catch (...) {
            batch.front()->failure = std::current_exception();
        }
        shared_->commits.fetch_add(1, std::memory_order_release);
        return;
    }
    // Each write in a savepoint of its own: one that fails leaves the others as if it had run alone.
    try {
        writer.execute("BEGIN IMMEDIATE");
        for (WriteGroup::Write* write : batch) {
            writer.execute("SAVEPOINT one_write");
            try {
                write->rows = writer.run(write->sql, write->params);
            } catch (...) {
                write->failure = std::current_exception();
                writer.execute("ROLLBACK TO one_write");
            }
            writer.execute("RELEASE one_write");
        }
        writer.execute("COMMIT");
    } catch (...) {
        // Nothing of the batch is stored; every write of it fails as a lone one would have.
        writer.endQuietly();
        for (WriteGroup::Write* write : batch) {
            write->rows.clear();
            write->failure = std::current_exception();
        }
    }
    shared_->commits.fetch_add(1, std::memory_order_release);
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

void SqliteConnection::useSnapshot()
{
    const auto now = Clock::now();
    const std::uint64_t commits = shared_->commits.load(std::memory_order_acquire);
    if (snapshotOpen_ && commits == snapshotCommits_ && now - snapshotTaken_ < shared_->snapshotReuse) return;
    endSnapshot();
    if (shared_->snapshotReuse.count() <= 0) return;
    // The snapshot itself is taken by the first read after BEGIN, so it holds every write
    // counted in `commits`.
    reader_.execute("BEGIN");
    snapshotOpen_ = true;
    snapshotTaken_ = now;
    snapshotCommits_ = commits;
}

void SqliteConnection::endSnapshot()
{
    if (!snapshotOpen_) return;
    snapshotOpen_ = false;
    memo_.clear();
    reader_.endQuietly();
}

void SqliteConnection::idle()
{
    if (snapshotOpen_ && Clock::now() - snapshotTaken_ >= shared_->snapshotReuse) endSnapshot();
    if (!snapshotOpen_ && shared_->checkpointDue.exchange(false, std::memory_order_relaxed)) reader_.checkpoint();
}

void SqliteConnection::begin()
{
    endSnapshot();
    transactionLock_.lock();
    try {
        shared_->writer.execute("BEGIN IMMEDIATE");
    } catch (...) {
        transactionLock_.unlock();
        throw;
    }
}

void SqliteConnection::commit()
{
    shared_->writer.execute("COMMIT");
    shared_->commits.fetch_add(1, std::memory_order_release);
    transactionLock_.unlock();
}

void SqliteConnection::rollback()
{
    if (!transactionLock_.owns_lock()) return;
    if (shared_->writer.inTransaction()) shared_->writer.execute("ROLLBACK");
    transactionLock_.unlock();
}

}  // namespace velmora
