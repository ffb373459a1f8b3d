/*
 * Prepares an empty store for each test and clears it away afterwards. SetUp makes a folder,
 * empties the PostgreSQL schema if that engine is asked for, and then calls open(), which picks
 * the store class by the test parameter. Since open() relies on the folder or the connection
 * string, it can be called again later for a second store on the same data.
 */
#include "support/EngineFixture.h"

#include "store/PostgresStore.h"
#include "store/SqliteStore.h"

#include <libpq-fe.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>

namespace velmora::test {

void EngineFixture::SetUp()
{
    // Each test gets its own folder, so suites of one process never share a file.
    static std::atomic<int> serial{0};
    // The process id keeps test programs running at the same time apart. Ids are reused, so a
    // folder left by an earlier run is removed first.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-store-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (GetParam() == Engine::Postgres) {
        const char* conninfo = std::getenv("VELMORA_TEST_POSTGRES");
        // The skip returns from here with store_ still null, so a derived SetUp has to check
        // IsSkipped() before it uses the store.
        if (!conninfo) GTEST_SKIP() << "VELMORA_TEST_POSTGRES is not set; server/tests/with-postgres.sh sets it";
        conninfo_ = conninfo;
        PGconn* admin = PQconnectdb(conninfo);
        ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
        // The schema must be emptied before open() connects to it, because the database, unlike
        // the SQLite file, is shared by successive tests.
        PQclear(PQexec(admin, "DROP SCHEMA public CASCADE"));
        PQclear(PQexec(admin, "CREATE SCHEMA public"));
        PQfinish(admin);
    }
    store_ = open();
}

void EngineFixture::TearDown()
{
    // The store goes first, so that its SQLite file is closed before the folder is deleted.
    store_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::unique_ptr<Store> EngineFixture::open() const
{
    if (GetParam() == Engine::Sqlite) return std::make_unique<SqliteStore>((dir_ / "store.sqlite").string(), 8);
    return std::make_unique<PostgresStore>(conninfo_, 8);
}

}  // namespace velmora::test
