// The local store as the app uses it: start-up migrations and the cache store's named entries.
#include "Database.h"
#include "Globals.h"
#include "Settings.h"
#include "platform/Services.h"
#include "platform/testing/FixedKeyStore.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/TempStorage.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The key the fake key store hands out unless a test swaps it; other tests use 64 characters of
// another letter to stand for a foreign key.
const std::string kInstallKey(64, 'c');

class GlobalsStoreTest : public ::testing::Test {
protected:
    // Services go in before Settings and Globals are touched. The clock starts at the epoch with
    // an offset of 8 * 3600 seconds, eight hours east of UTC, which StoredTimesReadAsLocalTime
    // relies on.
    void SetUp() override
    {
        platform::ServiceSet set;
        auto storage = std::make_unique<platform::testing::TempStorage>();
        auto clock = std::make_unique<platform::testing::ManualClock>(0, 8 * 3600);
        // Take the root before the move below, which leaves the local pointer null.
        storageRoot = storage->root();
        set.storage = std::move(storage);
        auto store = std::make_unique<platform::testing::FixedKeyStore>(kInstallKey);
        // The service set takes ownership, so this plain pointer is kept only to let a test change
        // the key in place. It must not be used once the services have been replaced.
        keys = store.get();
        set.keys = std::move(store);
        set.clock = std::move(clock);
        platform::install(std::move(set));
        Settings::load("");
        Globals::reset();
    }
    void TearDown() override
    {
        Globals::reset();
        platform::install({});
    }

    static std::vector<std::string> columns(const std::string& table)
    {
        std::vector<std::string> names;
        for (const auto& row : Globals::executeSQL("PRAGMA table_info(" + table + ")", ""))
            names.push_back(row["name"]);
        return names;
    }
    // Counts rows rather than distinct contents, so a migration recorded twice would show up as
    // five instead of four.
    static int versionRows()
    {
        return static_cast<int>(Globals::executeSQL("SELECT * FROM cache WHERE name = 'Version'").size());
    }

    std::string storageRoot;
    platform::testing::FixedKeyStore* keys = nullptr;
};

TEST_F(GlobalsStoreTest, FirstStartCreatesTheTablesInTheirFinalFormAndEveryVersionRow)
{
    ASSERT_TRUE(Globals::initialize());
    EXPECT_TRUE(Globals::fileExists("brindlePath2.sql"));
    using V = std::vector<std::string>;
    EXPECT_EQ(columns("module_list"), (V{"ID", "module_name", "for_subscriber", "requires_pin", "ref_id"}));
    EXPECT_EQ(columns("user_info"), (V{"ID", "control_id", "phone_number", "user_type", "subscribed", "fleet_code",
                                       "status_code", "session_token"}));
    EXPECT_EQ(columns("messages"), (V{"ID", "receiver_cid", "sender_cid", "datetime", "message", "datetime_uploaded",
                                      "read", "can_reply", "client_id", "server_id", "not_sent"}));
    EXPECT_EQ(columns("contact_list"), (V{"ID", "control_id", "name", "can_reply", "image_url"}));
    EXPECT_EQ(columns("read_greetings"), (V{"ID"}));
    EXPECT_EQ(columns("cache"), (V{"ID", "name", "content", "timestamp"}));
    std::set<std::string> versions;
    // The set hides repeats and order; SecondStartAddsNothingAgain checks the number of rows.
    for (const auto& row : Globals::executeSQL("SELECT content FROM cache WHERE name = 'Version'"))
        versions.insert(row["content"]);
    EXPECT_EQ(versions, (std::set<std::string>{"Ver1", "Ver2", "Ver3", "Ver4"}));
    EXPECT_EQ(Globals::executeSQL("PRAGMA auto_vacuum").at(0)["auto_vacuum"], "0");
}

TEST_F(GlobalsStoreTest, SecondStartAddsNothingAgain)
{
    ASSERT_TRUE(Globals::initialize());
    // Closing first makes the second start open the stored file again and find the Version rows of
    // the first one.
    Globals::closeDatabase();
    ASSERT_TRUE(Globals::initialize());
    EXPECT_EQ(versionRows(), 4);
    EXPECT_EQ(columns("user_info").size(), 8u);
}

TEST_F(GlobalsStoreTest, AnInstallWithOnlyVer1GainsOnlyTheModuleIdColumn)
{
    ASSERT_TRUE(Globals::initialize());
    // Rebuild the state of an install from before the second migration.
    Globals::executeSQL("DROP TABLE module_list");
    // The table comes back without ref_id, and the Ver2 row is deleted below. Both must go
    // together, or the store would claim a migration whose column is absent.
    Globals::executeSQL(
        "CREATE TABLE module_list (ID INTEGER PRIMARY KEY AUTOINCREMENT, module_name TEXT NOT NULL, "
        "for_subscriber INTEGER DEFAULT 0, requires_pin INTEGER DEFAULT 0)");
    Globals::executeSQL("DELETE FROM cache WHERE content = 'Ver2'");
    Globals::closeDatabase();

    ASSERT_TRUE(Globals::initialize());
    // SQLite puts an added column at the end of the table, so looking at the last name is enough.
    EXPECT_EQ(columns("module_list").back(), "ref_id");
    EXPECT_EQ(versionRows(), 4);
    // Exactly one Ver1 row means the first migration was not recorded a second time.
    EXPECT_EQ(Globals::executeSQL("SELECT * FROM cache WHERE content = 'Ver1'").size(), 1u);
}

TEST_F(GlobalsStoreTest, AStoredUserFromBeforeSessionsKeepsItsRowAndGainsAnEmptyToken)
{
    ASSERT_TRUE(Globals::initialize());
    Globals::executeSQL("DROP TABLE user_info");
    Globals::executeSQL(
        "CREATE TABLE user_info (ID INTEGER PRIMARY KEY AUTOINCREMENT, control_id TEXT NOT NULL, "
        "phone_number TEXT NOT NULL, user_type TEXT NOT NULL, subscribed TEXT NOT NULL, "
        "fleet_code varchar(255), status_code varchar(255))");
    // This row is the point of the test: the column has to be added to the existing table, since
    // dropping and recreating it would lose user 10021.
    Globals::executeSQL(
        "INSERT INTO user_info (control_id, phone_number, user_type, subscribed) "
        "VALUES ('10021', '0917', '1', 'true')");
    Globals::executeSQL("DELETE FROM cache WHERE content = 'Ver3'");
    Globals::closeDatabase();

    ASSERT_TRUE(Globals::initialize());
    EXPECT_EQ(columns("user_info").back(), "session_token");
    // The empty second argument matters: without it an empty field reads as "0", as the subscribed
    // check in ReadingFollowsTheEmptyOrZeroRule shows.
    const auto users = Globals::executeSQL("SELECT control_id, session_token FROM user_info", "");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["control_id"], "10021");
    EXPECT_EQ(users[0]["session_token"], "");
    EXPECT_EQ(versionRows(), 4);
}

TEST_F(GlobalsStoreTest, EntriesAreReplacedNotAppended)
{
    ASSERT_TRUE(Globals::initialize());
    Globals::saveFile("cache/news", "<news>first</news>");
    Globals::saveFile("cache/news", "<news>second</news>");
    // One row after two saves under the same name, so a reader cannot meet the older copy.
    EXPECT_EQ(Globals::executeSQL("SELECT * FROM cache WHERE name = 'cache/news'").size(), 1u);
    EXPECT_EQ(Globals::readFile("cache/news"), "<news>second</news>");
    EXPECT_TRUE(Globals::fileDatetime("cache/news").has_value());
}

TEST_F(GlobalsStoreTest, ReadingFollowsTheEmptyOrZeroRule)
{
    ASSERT_TRUE(Globals::initialize());
    Globals::saveFile("latest_news", "0");
    // A stored "0" counts as empty and reads as "", even though the fallback passed here is "0".
    // The fallback is for a name with no entry, as the next line shows.
    EXPECT_EQ(Globals::readFile("latest_news", true, "0"), "");
    EXPECT_EQ(Globals::readFile("never-written", true, "fallback"), "fallback");
    EXPECT_FALSE(Globals::fileDatetime("never-written").has_value());

    Globals::executeSQL(
        "INSERT INTO user_info (control_id, phone_number, user_type, subscribed) "
        "VALUES ('C1', '0917', '1', '')");
    // No second argument here, so the empty text stored in subscribed comes back as "0".
    EXPECT_EQ(Globals::executeSQL("SELECT subscribed FROM user_info").at(0)["subscribed"], "0");
}

TEST_F(GlobalsStoreTest, AFailedWriteKeepsTheLastGoodCopy)
{
    ASSERT_TRUE(Globals::initialize());
    Globals::saveFile("cache/payslip", "<payslip>good</payslip>");
    // The trigger refuses only the content 'broken', so the first save is untouched and the second
    // fails inside SQLite. A save that dropped the old row for good before inserting the new one
    // would lose the good copy here.
    Globals::executeSQL(
        "CREATE TRIGGER refuse BEFORE INSERT ON cache WHEN NEW.content = 'broken' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Globals::saveFile("cache/payslip", "broken");
    EXPECT_EQ(Globals::readFile("cache/payslip"), "<payslip>good</payslip>");
}

TEST_F(GlobalsStoreTest, ADatabaseUnderAnotherKeyIsReportedAndLeftAlone)
{
    ASSERT_TRUE(Globals::initialize());
    Globals::saveFile("cache/payslip", "<payslip/>");
    Globals::closeDatabase();

    // Two ways to lack the right key: a different one of the same length, and a key store that has
    // none. The start must fail in both, and reads then fall back to the caller's default instead
    // of failing.
    for (const auto& other : {std::optional<std::string>(std::string(64, 'd')), std::optional<std::string>()}) {
        *keys = platform::testing::FixedKeyStore(other);
        EXPECT_FALSE(Globals::initialize());
        EXPECT_FALSE(Globals::databaseOpen());
        EXPECT_EQ(Globals::readFile("cache/payslip", true, "none"), "none");
    }

    *keys = platform::testing::FixedKeyStore(kInstallKey);
    // Opening again with the first key and finding the entry shows that neither failed start
    // replaced or re-keyed the file.
    ASSERT_TRUE(Globals::initialize());
    EXPECT_EQ(Globals::readFile("cache/payslip"), "<payslip/>");
}

// A database the previous version wrote under the built-in key: re-keyed in place at the first
// start, its data kept; from then on the built-in key opens nothing.
TEST_F(GlobalsStoreTest, ADatabaseUnderTheBuiltInKeyIsRekeyedInPlaceToTheInstallKey)
{
    const std::string path = storageRoot + "/brindlePath2.sql";
    {
        // The inner block ends this object's life before Globals opens the same file.
        Database before;
        ASSERT_EQ(before.open(path, Settings::databaseKey()), Database::OpenResult::Opened);
        // This store has session_token already but no cache table, so there are no Version rows to
        // tell which migrations it has been through. The start must still end with four rows and
        // leave the token as it was.
        before.execute(
            "CREATE TABLE user_info (ID INTEGER PRIMARY KEY AUTOINCREMENT, control_id TEXT NOT NULL, "
            "phone_number TEXT NOT NULL, user_type TEXT NOT NULL, subscribed TEXT NOT NULL, "
            "fleet_code TEXT, status_code TEXT, session_token TEXT)");
        before.execute(
            "INSERT INTO user_info (control_id, phone_number, user_type, subscribed, session_token) "
            "VALUES ('10021', '09171234567', 'crew', '1', 'remembered-token')");
    }
    ASSERT_TRUE(Globals::initialize());
    EXPECT_EQ(Globals::executeSQL("SELECT session_token FROM user_info").at(0)["session_token"], "remembered-token");
    EXPECT_EQ(versionRows(), 4);
    Globals::closeDatabase();

    // Opening the file directly, past Globals, shows which key it is really under: the built-in
    // key must now be refused and the install key accepted.
    Database copied;
    EXPECT_EQ(copied.open(path, Settings::databaseKey()), Database::OpenResult::WrongKey);
    Database installed;
    ASSERT_EQ(installed.open(path, kInstallKey), Database::OpenResult::Opened);
    EXPECT_EQ(installed.execute("SELECT control_id FROM user_info").at(0)["control_id"], "10021");
}

TEST_F(GlobalsStoreTest, ANewDatabaseIsUnderTheInstallKeyOnly)
{
    ASSERT_TRUE(Globals::initialize());
    Globals::closeDatabase();
    Database builtIn;
    // Without this check a new store could be created under the built-in key and the other tests
    // would still pass, because they reopen it through Globals.
    EXPECT_EQ(builtIn.open(storageRoot + "/brindlePath2.sql", Settings::databaseKey()), Database::OpenResult::WrongKey);
}

TEST_F(GlobalsStoreTest, StoredTimesReadAsLocalTime)
{
    // Eight hours are added to the UTC text: 10:20:30 becomes 18:20:30 on the same day, while
    // 20:00 on 31 December becomes 04:00 on 1 January 2027.
    const DateTime local = Globals::parseUTCDate("2026-12-20 10:20:30");
    EXPECT_EQ(local.hour(), 18);
    EXPECT_EQ(local.minute(), 20);
    EXPECT_EQ(local.second(), 30);
    EXPECT_EQ(local.day(), 20);
    // Past midnight the local date moves on.
    EXPECT_EQ(Globals::parseUTCDate("2026-12-31 20:00:00").year(), 2027);
    // Text that cannot be parsed gives the epoch, not an error, so a caller cannot tell it from a
    // real 1970-01-01 00:00:00.
    EXPECT_EQ(Globals::parseUTCDate("not a date").utcMillis(), 0);
}

}  // namespace
