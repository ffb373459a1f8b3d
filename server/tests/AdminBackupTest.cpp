// velmora-admin backup and restore: a copy taken while messages are being pushed holds every
// message and person acknowledged before it began, and restore guards what it replaces.
#include "support/HttpClient.h"
#include "support/TestServer.h"

#include "store/SqliteStore.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace velmora::test {
namespace {

class AdminBackup : public ::testing::Test {
protected:
    std::filesystem::path file(const char* name) const { return server_.storeFile().parent_path() / name; }
    // Runs velmora-admin on a store; gives its exit status and fills `output` with what it printed.
    int admin(const std::filesystem::path& store, const std::string& arguments)
    {
        const std::string command = std::string(VELMORA_ADMIN_BINARY) + " --store sqlite:" + store.string() + " " +
                                    arguments + " >" + file("out").string() + " 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(file("out"));
        output = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TestServer server_;
    std::string output;
};

TEST_F(AdminBackup, ACopyUnderLoadHoldsEverythingAcknowledgedBeforeIt)
{
    std::mutex mutex;
    std::vector<std::string> acknowledgedMessages, acknowledgedUsers;
    std::atomic<bool> stopping{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t) {
        writers.emplace_back([&, t] {
            HttpClient client(server_.port(), server_.tokenFor("10021"));
            for (int i = 0; !stopping; ++i) {
                const std::string text = "note " + std::to_string(t) + "-" + std::to_string(i);
                const auto reply = client.get(
                    "/KDXMobileAPI/api/messenger/pushmessage?" +
                    HttpClient::query(
                        {{"sender_control_id", "10021"}, {"recipient_control_id", "20032"}, {"message", text}}));
                std::lock_guard lock(mutex);
                if (reply.status == 200) acknowledgedMessages.push_back(text);
            }
        });
    }
    writers.emplace_back([&] {
        for (int i = 0; !stopping; ++i) {
            User user;
            user.controlId = "B" + std::to_string(i);
            user.firstName = "Backup";
            user.lastName = std::to_string(i);
            server_.store().addUser(user);
            std::lock_guard lock(mutex);
            acknowledgedUsers.push_back(user.controlId);
        }
    });
    const auto acknowledged = [&] {
        std::lock_guard lock(mutex);
        return std::pair(acknowledgedMessages, acknowledgedUsers);
    };
    while (acknowledged().first.size() < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto [messagesBefore, usersBefore] = acknowledged();
    const int backup = admin(server_.storeFile(), "backup " + file("copy.sqlite").string());
    const auto messagesAfter = acknowledged().first;
    stopping = true;
    for (auto& writer : writers) writer.join();
    ASSERT_EQ(backup, 0) << output;
    EXPECT_LT(messagesBefore.size(), messagesAfter.size()) << "messages went on being pushed during the copy";
    EXPECT_FALSE(std::filesystem::exists(file("copy.sqlite-wal"))) << "the copy is one file";

    ASSERT_EQ(admin(file("restored.sqlite"), "restore " + file("copy.sqlite").string()), 0) << output;
    SqliteStore restored(file("restored.sqlite").string(), 1);
    const auto waiting = restored.undeliveredMessages("20032", 1000000);
    ASSERT_TRUE(waiting);
    std::set<std::string> texts;
    for (const auto& message : *waiting) texts.insert(message.body);
    for (const auto& text : messagesBefore) EXPECT_TRUE(texts.count(text)) << text << " was acknowledged before";
    for (const auto& controlId : usersBefore) EXPECT_TRUE(restored.userByControlId(controlId)) << controlId;
    EXPECT_TRUE(restored.userByControlId("10021")) << "the seeded people came along";
}

TEST_F(AdminBackup, RestoreAndBackupRefuseWhatTheyMustNotTouch)
{
    ASSERT_EQ(admin(server_.storeFile(), "backup " + file("copy.sqlite").string()), 0) << output;
    const auto copySize = std::filesystem::file_size(file("copy.sqlite"));
    std::ofstream(file("notes.txt")) << "not a store\n";

    const struct {
        std::filesystem::path store;
        std::string arguments;
        std::string says;
    } refusals[] = {
        {server_.storeFile(), "backup " + file("copy.sqlite").string(), "already exists"},
        {server_.storeFile(), "restore " + file("copy.sqlite").string(), "give --overwrite"},
        {file("new.sqlite"), "restore " + file("notes.txt").string(), "is not a Velmora store"},
        {file("new.sqlite"), "restore " + file("missing.sqlite").string(), "no such file"},
        {file("notes.txt"), "restore " + file("copy.sqlite").string(), "give --overwrite"},
    };
    for (const auto& refusal : refusals) {
        EXPECT_EQ(admin(refusal.store, refusal.arguments), 1) << refusal.arguments;
        EXPECT_NE(output.find(refusal.says), std::string::npos) << refusal.arguments << ": " << output;
    }
    EXPECT_EQ(std::filesystem::file_size(file("copy.sqlite")), copySize) << "the earlier copy is untouched";
    EXPECT_FALSE(std::filesystem::exists(file("new.sqlite")));
    EXPECT_TRUE(server_.store().userByControlId("10021")) << "the live store is untouched";

    // With --overwrite a store is replaced by the copy: a person added since is gone again.
    User later;
    later.controlId = "LATER";
    server_.store().addUser(later);
    server_.stop();
    ASSERT_EQ(admin(server_.storeFile(), "restore --overwrite " + file("copy.sqlite").string()), 0) << output;
    SqliteStore replaced(server_.storeFile().string(), 1);
    EXPECT_FALSE(replaced.userByControlId("LATER"));
    EXPECT_TRUE(replaced.userByControlId("10021"));
}

TEST_F(AdminBackup, APostgresStoreGetsThePgDumpCommandWithoutItsPassword)
{
    const std::string command = std::string(VELMORA_ADMIN_BINARY) +
                                " --store 'postgresql://velmora:s3cret@db.example/velmora?sslmode=require&password=x2'"
                                " backup /tmp/nothing.dump >" +
                                file("out").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(file("out"));
    const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(WEXITSTATUS(status), 1) << "no copy was made, so no success";
    EXPECT_NE(said.find("pg_dump --format=custom --file='/tmp/nothing.dump' "
                        "'postgresql://velmora@db.example/velmora?sslmode=require'"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("s3cret"), std::string::npos);
    EXPECT_EQ(said.find("x2"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
