/*
 * Checks the encrypted store through its public calls, against real files. The fixture gives each
 * test an empty directory and a path for the store, and the tests open it with a shared key. They
 * cover how values are read back, what happens on bad statements, parameters and transactions, and
 * what the file looks like from outside, both as raw bytes and through the sqlcipher command line
 * tool.
 */
#include "Database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kKey = "0123456789abcdef";

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes running side by side out of each
        // other's files.
        dir = fs::temp_directory_path() / ("velmora-db-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run may have left a directory of the same name; an old store in it would
        // break the CREATE TABLE statements.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "store.sql").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string fileBytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
    std::string path;
};

TEST(DatabaseRules, EmptyOrZeroReadsTextThatIsZeroOrBlank)
{
    // A C-style number parser would read "0x0" and "0 apples" as 0, so these two pin down that the
    // whole text must be a plain decimal zero. "inf" and "nan" parse as numbers in C but are not
    // zero.
    const struct {
        const char* text;
        bool zero;
    } cases[] = {
        {"", true},     {"0", true},         {"00", true},   {"0.0", true},   {"   ", true},
        {" 0 ", true},  {"-0", true},        {"1", false},   {"0.01", false}, {"abc", false},
        {"0x0", false}, {"0 apples", false}, {"inf", false}, {"nan", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Database::isEmptyOrZero(c.text), c.zero) << '"' << c.text << '"';
}

TEST_F(DatabaseTest, RowsKeepColumnOrderAndReplaceEmptyOrZeroButNotNull)
{
    Database db;
    ASSERT_EQ(db.open(path, kKey), Database::OpenResult::Opened);
    db.execute("CREATE TABLE t (b TEXT, a INTEGER, c TEXT, d REAL)");
    // The name "a" comes without its colon and is expected to bind like the others. The row holds
    // an empty text, an integer zero, a NULL and a real zero.
    db.execute("INSERT INTO t VALUES (:b, :a, :c, :d)", "0",
               {{":b", std::string("")}, {"a", std::int64_t{0}}, {":c", nullptr}, {":d", 0.0}});
    db.execute("INSERT INTO t VALUES ('x', 7, 'y', 2.5)");

    const auto rows = db.execute("SELECT * FROM t", "-");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].columns().size(), 4u);
    // The table declares b before a, so a result sorted by name would fail here.
    EXPECT_EQ(rows[0].columns()[0].first, "b");
    EXPECT_EQ(rows[0]["b"], "-");
    EXPECT_EQ(rows[0]["a"], "-");
    // NULL has to stay recognisable as NULL instead of turning into the "-" that replaces the
    // empty and zero values.
    EXPECT_TRUE(rows[0].isNull("c"));
    EXPECT_EQ(rows[0]["d"], "-");
    EXPECT_EQ(rows[1]["b"], "x");
    EXPECT_EQ(rows[1]["a"], "7");
    EXPECT_EQ(rows[1]["d"], "2.5");
}

TEST_F(DatabaseTest, ErrorsGiveAnEmptyListAndTheConnectionGoesOn)
{
    Database db;
    ASSERT_EQ(db.open(path, kKey), Database::OpenResult::Opened);
    EXPECT_TRUE(db.execute("SELEC nonsense").empty());
    EXPECT_TRUE(db.execute("SELECT * FROM missing").empty());
    // A parameter the statement does not have makes the whole call fail, rather than giving a row
    // with :a left NULL.
    EXPECT_TRUE(db.execute("SELECT :a", "0", {{":nope", std::string("x")}}).empty());
    // Runs on the same connection after three failures, which shows that none of them left it
    // unusable.
    EXPECT_EQ(db.execute("SELECT 5 AS v").at(0)["v"], "5");
}

TEST_F(DatabaseTest, ParametersAreBoundNeverSpliced)
{
    Database db;
    ASSERT_EQ(db.open(path, kKey), Database::OpenResult::Opened);
    db.execute("CREATE TABLE t (v TEXT)");
    // Pasted into the statement, the quote would end the text and the DROP would follow as SQL.
    // Bound, it comes back character for character.
    const std::string hostile = "x'); DROP TABLE t; --";
    db.execute("INSERT INTO t VALUES (:v)", "0", {{":v", hostile}});
    const auto rows = db.execute("SELECT v FROM t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["v"], hostile);
}

TEST_F(DatabaseTest, TransactionRollsBackWhenAStatementFails)
{
    Database db;
    ASSERT_EQ(db.open(path, kKey), Database::OpenResult::Opened);
    db.execute("CREATE TABLE t (v TEXT NOT NULL)");
    db.execute("INSERT INTO t VALUES ('kept')");
    // The DELETE succeeds by itself, then the NULL breaks the NOT NULL rule. The row "kept" can
    // only still be there if the DELETE was undone too.
    EXPECT_FALSE(db.transaction({{"DELETE FROM t", {}}, {"INSERT INTO t VALUES (:v)", {{":v", nullptr}}}}));
    const auto rows = db.execute("SELECT v FROM t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["v"], "kept");
}

TEST_F(DatabaseTest, FileIsEncryptedAndAWrongKeyLeavesItUntouched)
{
    const std::string secret = "PAYSLIP-NET-48213.55";
    {
        // The inner scope destroys the Database before the file's bytes are read below.
        Database db;
        ASSERT_EQ(db.open(path, kKey), Database::OpenResult::Opened);
        db.execute("CREATE TABLE cache (name TEXT, content TEXT)");
        db.execute("INSERT INTO cache VALUES ('cache/payslip', :c)", "0", {{":c", secret}});
    }
    const std::string before = fileBytes();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.find(secret), std::string::npos);
    EXPECT_EQ(before.find("CREATE TABLE"), std::string::npos);
    // An unencrypted SQLite file begins with this text, so its absence shows that the header is
    // encrypted along with the schema and the content.
    EXPECT_EQ(before.find("SQLite format 3"), std::string::npos);

    Database wrong;
    EXPECT_EQ(wrong.open(path, "fedcba9876543210"), Database::OpenResult::WrongKey);
    EXPECT_FALSE(wrong.isOpen());
    EXPECT_TRUE(wrong.execute("SELECT * FROM cache").empty());
    // The refused open and the query after it must not have rewritten or recreated the file: the
    // bytes are compared in full.
    EXPECT_EQ(fileBytes(), before);

    Database right;
    ASSERT_EQ(right.open(path, kKey), Database::OpenResult::Opened);
    EXPECT_EQ(right.execute("SELECT content FROM cache").at(0)["content"], secret);
}

TEST_F(DatabaseTest, TheSqlcipherShellReadsTheFileWithTheKey)
{
    {
        Database db;
        ASSERT_EQ(db.open(path, kKey), Database::OpenResult::Opened);
        db.execute("CREATE TABLE cache (name TEXT, content TEXT)");
        db.execute("INSERT INTO cache VALUES ('Version', 'Ver2')");
    }
    const std::string sql = (dir / "read.sql").string();
    // The shell needs the page size the file was written with as well as the key; with another
    // size it cannot decrypt the pages.
    std::ofstream(sql) << "PRAGMA key = '" << kKey << "';\nPRAGMA cipher_page_size = 1024;\n"
                       << "SELECT name || '=' || content FROM cache;\n";
    // Error output is joined to the normal output, so a failed expectation prints the shell's own
    // message, including the one for a missing sqlcipher program.
    const std::string command = "sqlcipher -batch '" + path + "' < '" + sql + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    ::pclose(pipe);
    EXPECT_NE(out.find("Version=Ver2"), std::string::npos) << out;
}

}  // namespace
