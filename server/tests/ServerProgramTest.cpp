// The velmora-server program itself: first line, serving, graceful stop, no secrets in its log.
#include "support/HttpClient.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

namespace velmora::test {
namespace {

class ServerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("velmora-program-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    // Starts the program, under a descriptor limit when one is given, and gives its first line.
    std::string start(std::optional<rlimit> descriptors = std::nullopt)
    {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            if (descriptors) setrlimit(RLIMIT_NOFILE, &*descriptors);
            dup2(out[1], STDOUT_FILENO);
            std::freopen((dir_ / "log").c_str(), "w", stderr);
            const std::string store = "sqlite:" + (dir_ / "s.sqlite").string();
            const std::string seed = (TestServer::sourceDir() / "seed" / "demo.json").string();
            const std::string outbox = (dir_ / "outbox").string();
            execl(VELMORA_SERVER_BINARY, "velmora-server", "--listen", "127.0.0.1:0", "--store", store.c_str(),
                  "--seed", seed.c_str(), "--sms-outbox", outbox.c_str(), "--threads", "2", nullptr);
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        return line;
    }
    std::string file(const char* name) const
    {
        std::ifstream in(dir_ / name);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

TEST_F(ServerProgram, ServesOnAFreePortAndStopsCleanlyOnSigterm)
{
    const std::string first = start();
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    const auto port = static_cast<unsigned short>(std::stoi(first.substr(first.rfind(':') + 1)));
    std::string token;
    {
        HttpClient client(port);
        const std::string vrds = "/QuorlinVRDSWebAPI/API/MobileApp/";
        ASSERT_EQ(client.get(vrds + "GetUsernamePassword?Username=juan.delacruz&Password=Seafarer%232024").status, 200);
        std::smatch code;
        const std::string outbox = file("outbox");
        ASSERT_TRUE(std::regex_search(outbox, code, std::regex("code is (\\d{5})"))) << outbox;
        const auto valid =
            client.get(vrds + "GetValidateSimCardWithCode?simCardNumber=09171234567&code=" + code.str(1));
        token = XmlAnswer(valid.body).text("session_token");
        ASSERT_EQ(token.size(), 64u) << valid.body;
        client.setToken(token);
        ASSERT_EQ(client.get(vrds + "GetValidatePIN?simsource=09171234567&pin=1234").status, 200);
        ASSERT_EQ(client.get("/KDXMobileAPI/api/system/checkupdates?recipient_control_id=10021").status, 200);
        ASSERT_EQ(client.get("/KDXMobileAPI/api/news/getall?page_number=0").status, 200);
    }
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string log = file("log");
    EXPECT_NE(log.find("checkupdates?recipient_control_id 200"), std::string::npos) << "names without values";
    EXPECT_NE(log.find("getall?page_number=0 200"), std::string::npos) << "the value of a harmless parameter";
    EXPECT_EQ(log.find("10021"), std::string::npos) << "no control id";
    EXPECT_EQ(log.find("09171234567"), std::string::npos) << "no mobile number, not even the SMS's";
    EXPECT_EQ(log.find("Seafarer"), std::string::npos);
    EXPECT_EQ(log.find("pin=1234"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos) << "the session token is never logged";
    EXPECT_NE(file("outbox").find("to 09171234567: Your Velmora verification code is "), std::string::npos);
}

// Idle connections past the descriptor limit: the server makes room by closing the ones idle the
// longest, serves an honest client, and logs the failed accepts at most once a second.
TEST_F(ServerProgram, OutOfDescriptorsClosesTheOldestIdleAndServesOn)
{
    constexpr rlim_t kHard = 64;
    const std::string first = start(rlimit{32, kHard});
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    const auto port = static_cast<unsigned short>(std::stoi(first.substr(first.rfind(':') + 1)));
    const std::string limits = file(("/proc/" + std::to_string(pid_) + "/limits").c_str());
    EXPECT_TRUE(std::regex_search(limits, std::regex("Max open files +64 +64 ")))
        << "soft limit raised to the hard one";

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> idle;
    for (rlim_t i = 0; i < 2 * kHard; ++i) {
        idle.push_back(socket(AF_INET, SOCK_STREAM, 0));
        ASSERT_EQ(connect(idle.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const auto started = std::chrono::steady_clock::now();
    HttpClient honest(port);
    EXPECT_EQ(honest.get("/KDXMobileAPI/api/news/getall?page_number=0").status, 200);
    char byte = 0;
    EXPECT_EQ(recv(idle.front(), &byte, 1, 0), 0) << "the connection idle the longest was closed";
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    for (const int fd : idle) close(fd);
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;

    const std::string log = file("log");
    std::ptrdiff_t acceptLines = 0;
    for (auto at = log.find("accept: "); at != std::string::npos; at = log.find("accept: ", at + 1)) ++acceptLines;
    EXPECT_GE(acceptLines, 1) << "the limit was reached";
    EXPECT_LE(acceptLines, seconds.count() + 2) << "at most one accept line a second";
}

TEST_F(ServerProgram, RefusesAnUnknownOptionWithUsage)
{
    const int status = std::system((std::string(VELMORA_SERVER_BINARY) + " --lisen 1 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace velmora::test
