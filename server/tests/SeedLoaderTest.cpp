// The demo seed loads whole; a faulty seed names its fault and leaves the store empty.
#include "security/PasswordHasher.h"
#include "seed/SeedLoader.h"
#include "services/access/Accounts.h"
#include "store/SqliteStore.h"
#include "support/ManualClock.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

namespace velmora::test {
namespace {

// Loads seeds into a new SQLite store in a temporary directory and checks what the store then
// holds. load() builds the accounts and the loader afresh on the fixture's store and returns
// whether the seed was taken; a faulty seed raises SeedError instead. write() turns a JSON text
// into the file that load() reads, overwriting the one before.
class SeedLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("velmora-seed-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        store_ = std::make_unique<SqliteStore>((dir_ / "s.sqlite").string(), 2);
    }
    void TearDown() override
    {
        // The store must let go of its database file before the directory is removed.
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    bool load(const std::filesystem::path& file)
    {
        Accounts accounts(*store_, hasher_, "1234");
        return SeedLoader(*store_, accounts, clock_).loadIfEmpty(file);
    }
    std::filesystem::path write(const std::string& json)
    {
        const auto file = dir_ / "seed.json";
        std::ofstream(file) << json;
        return file;
    }

    std::filesystem::path dir_;
    ManualClock clock_;
    PasswordHasher hasher_{PasswordHasher::Cost::Minimal};
    std::unique_ptr<Store> store_;
};

TEST_F(SeedLoaderTest, DemoSeedLoadsOnceIntoAnEmptyStore)
{
    const auto demo = TestServer::sourceDir() / "seed" / "demo.json";
    ASSERT_TRUE(load(demo));
    EXPECT_GE(store_->relationsOfCrew("10021").size(), 2u);
    for (const char* category : {"FASHION", "ELECTRONICS", "HOME & LIVING", "APPLIANCES", "HEALTH & BEAUTY",
                                 "FOOD & CAKES", "AUTOMOTIVE", "E-LOAD", "INSTITUTIONAL"})
        EXPECT_GT(store_->countEntries("mercavo", category), 0) << category;
    for (const char* duration : {"3", "6", "9"}) EXPECT_GT(store_->countEntries("handsets", duration), 0) << duration;
    const auto users = store_->countUsers();
    // The store kept the first load, so this one returns false without an error and the user count
    // stays put.
    EXPECT_FALSE(load(demo)) << "a seed loads only into an empty store";
    EXPECT_EQ(store_->countUsers(), users);
}

TEST_F(SeedLoaderTest, FaultsNameTheirPlaceAndLoadNothing)
{
    // A user that is valid on its own, so that in the cases built around it the fault lies in the
    // other member.
    const std::string user = R"({"control_id": "1", "username": "a", "password": "secret1", "type": "crew",
                                 "first_name": "A", "last_name": "B", "sim_number": "09170000000"})";
    // Pairs a seed with a piece of the message it must raise. In the relation case kin 9 is not
    // among the users; the last case is JSON cut off in the middle.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"users\": [" + user + "], \"owned\": {\"GetPEME\": {\"1\": [{\"Doctor\": \"x\"}]}}}",
         "not a field of GetPEME"},
        {"{\"users\": [" + user + "], \"collections\": {\"mercavo\": []}}", "belongs to owners"},
        {"{\"users\": [" + user + "], \"collections\": {\"gossip\": []}}", "no collection named"},
        {R"({"users": [{"control_id": "100", "type": "crew", "first_name": "A", "last_name": "B"}]})", "reserved"},
        {R"({"users": [{"control_id": "7", "type": "crew", "first_name": "A", "last_name": "B", "sim_number": "123"}]})",
         "not 11 digits"},
        {R"({"users": [{"control_id": "7", "type": "captain", "first_name": "A", "last_name": "B"}]})",
         "users[0].type"},
        {"{\"users\": [" + user + "], \"relations\": [{\"crew\": \"1\", \"kin\": \"9\", \"relation\": \"SON\"}]}",
         "relations[0]"},
        {R"({"users": [], "surprise": 1})", "unknown member"},
        {R"({"users": [)", "seed"},
    };
    for (const auto& [json, fault] : cases) {
        try {
            load(write(json));
            ADD_FAILURE() << "accepted: " << json;
        } catch (const SeedError& error) {
            EXPECT_NE(std::string(error.what()).find(fault), std::string::npos) << error.what();
        }
        // Also the precondition for the next round, as the cases share one store: had a user
        // stayed behind, loadIfEmpty would return false and the next fault would not be reached.
        EXPECT_EQ(store_->countUsers(), 0) << json;
    }
}

}  // namespace
}  // namespace velmora::test
