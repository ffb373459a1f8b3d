// Reads that reuse a snapshot: this process's writes are seen at once, other processes'
// within the reuse time, repeated reads answer what the statement would, and an idle
// connection lets go of its snapshot so checkpoints can finish, and runs those that are due.
#include "store/ConnectionPool.h"
#include "store/SqliteConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>
#include <filesystem>
#include <thread>

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

class SqliteSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("velmora-snapshot-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "db.sqlite").string();
        ASSERT_EQ(sqlite3_open(path_.c_str(), &other_), SQLITE_OK);
        sqlite3_busy_timeout(other_, 5000);
        otherExec("PRAGMA journal_mode=WAL");
        otherExec("CREATE TABLE items (n INTEGER)");
    }
    void TearDown() override
    {
        sqlite3_close(other_);
        std::filesystem::remove_all(dir_);
    }

    std::shared_ptr<SqliteShared> shared(std::chrono::microseconds reuse)
    {
        return std::make_shared<SqliteShared>(path_, reuse);
    }
    static std::int64_t count(SqliteConnection& connection)
    {
        return connection.run("SELECT COUNT(*) FROM items", {}).front().integer(0);
    }
    // Another process on the same file: it shares nothing with the connections under test.
    void otherExec(const char* sql) { ASSERT_EQ(sqlite3_exec(other_, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
    // (frames in the WAL, frames copied back into the database) after a checkpoint that waits for no one.
    std::pair<int, int> passiveCheckpoint()
    {
        int log = -1;
        int copied = -1;
        EXPECT_EQ(sqlite3_wal_checkpoint_v2(other_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied), SQLITE_OK);
        return {log, copied};
    }

    std::filesystem::path dir_;
    std::string path_;
    sqlite3* other_ = nullptr;
};

TEST_F(SqliteSnapshot, WritesOfThisProcessAreSeenAtOnceByEveryConnection)
{
    const auto state = shared(1h);
    SqliteConnection reader(path_, state);
    SqliteConnection writer(path_, state);
    const std::vector<SqlValue> none;
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"a single statement", [&] { writer.run("INSERT INTO items (n) VALUES (1)", none); }},
        {"a transaction",
         [&] {
             writer.begin();
             writer.run("INSERT INTO items (n) VALUES (2)", none);
             writer.commit();
         }},
    };
    std::int64_t expected = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(count(reader), expected) << c.name;
        c.write();
        EXPECT_EQ(count(reader), ++expected) << c.name;
    }
}

TEST_F(SqliteSnapshot, WritesOfOtherProcessesAreSeenOnceTheReuseTimeIsOver)
{
    SqliteConnection reader(path_, shared(1h));
    ASSERT_EQ(count(reader), 0);
    otherExec("INSERT INTO items (n) VALUES (1)");
    EXPECT_EQ(count(reader), 0) << "the snapshot is reused for an hour";

    SqliteConnection brief(path_, shared(5ms));
    ASSERT_EQ(count(brief), 1);
    otherExec("INSERT INTO items (n) VALUES (2)");
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(count(brief), 2);
}

TEST_F(SqliteSnapshot, RepeatedReadsAnswerEachValueAsTheStatementWould)
{
    SqliteConnection reader(path_, shared(1h));
    const std::vector<std::pair<SqlValue, std::string>> cases = {
        {SqlValue(std::int64_t{1}), "1"}, {SqlValue(std::string("1")), "'1'"}, {SqlValue(nullptr), "NULL"},
        {SqlValue(std::string()), "''"},  {SqlValue(std::int64_t{2}), "2"},    {SqlValue(std::string("12")), "'12'"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& [value, quoted] : cases) {
            const std::vector<SqlValue> params{value};
            EXPECT_EQ(reader.run("SELECT quote(?)", params).front().text(0), quoted) << "round " << round;
        }
    }
}

TEST_F(SqliteSnapshot, AnIdleConnectionLetsCheckpointsFinish)
{
    SqliteConnection reader(path_, shared(1ms));
    ASSERT_EQ(count(reader), 0);
    otherExec("INSERT INTO items (n) VALUES (1)");
    const auto [log, copied] = passiveCheckpoint();
    ASSERT_GT(log, copied) << "the reader's snapshot holds the checkpoint back";

    std::this_thread::sleep_for(2ms);
    reader.idle();
    const auto after = passiveCheckpoint();
    EXPECT_EQ(after.first, after.second);
}

TEST_F(SqliteSnapshot, TheWalStaysBoundedWithCheckpointsOffTheWritePath)
{
    struct Case {
        const char* name;
        bool idleBetweenWrites;
        int writes;
        int boundFrames;
    };
    const Case cases[] = {
        {"an idle connection checkpoints when due", true, 5000, 1500},
        {"with no idle connection the writer does, much later", false, 20000, 9000},
    };
    for (const auto& c : cases) {
        otherExec("DELETE FROM items");
        otherExec("PRAGMA wal_checkpoint(TRUNCATE)");
        const auto state = shared(1ms);
        SqliteConnection connection(path_, state);
        for (int i = 0; i < c.writes; ++i) {
            const std::vector<SqlValue> params{SqlValue(std::int64_t{i})};
            connection.run("INSERT INTO items (n) VALUES (?)", params);
            if (c.idleBetweenWrites) connection.idle();
        }
        const auto walBytes = std::filesystem::file_size(path_ + "-wal");
        EXPECT_LT(walBytes, static_cast<std::uintmax_t>(c.boundFrames) * (4096 + 24)) << c.name;
    }
}

TEST_F(SqliteSnapshot, ThePoolTellsOnlyFreeConnectionsThatTheyAreIdle)
{
    struct Counting : SqlConnection {
        std::atomic<int>* idles;
        explicit Counting(std::atomic<int>* counter) : idles(counter) {}
        SqlRows run(std::string_view, std::span<const SqlValue>) override { return {}; }
        void begin() override {}
        void commit() override {}
        void rollback() override {}
        void idle() override { ++*idles; }
    };
    std::atomic<int> idles{0};
    ConnectionPool pool(
        1, [&] { return std::make_unique<Counting>(&idles); }, 1ms);
    int whileLeased = 0;
    {
        auto lease = pool.acquire();
        // The sweep may have run once before the lease was granted; none may run during it.
        whileLeased = idles.load();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(idles.load(), whileLeased);
    }
    for (int i = 0; i < 1000 && idles.load() == whileLeased; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_GT(idles.load(), whileLeased);
}

}  // namespace
}  // namespace velmora::test
