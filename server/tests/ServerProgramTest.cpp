// The velmora-server program itself: first line, serving, graceful stop, no secrets in its log.
#include "support/HttpClient.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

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
    // Starts the program and gives its first line.
    std::string start()
    {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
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
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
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
        const auto valid = client.get(vrds + "GetValidateSimCardWithCode?simCardNumber=09171234567&code=" + code.str(1));
        token = XmlAnswer(valid.body).text("session_token");
        ASSERT_EQ(token.size(), 64u) << valid.body;
        client.setToken(token);
        ASSERT_EQ(client.get(vrds + "GetValidatePIN?simsource=09171234567&pin=1234").status, 200);
        ASSERT_EQ(client.get("/KDXMobileAPI/api/system/checkupdates?recipient_control_id=10021").status, 200);
    }
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string log = file("log");
    EXPECT_NE(log.find("checkupdates?recipient_control_id=10021"), std::string::npos) << "plain queries are logged";
    EXPECT_EQ(log.find("Seafarer"), std::string::npos);
    EXPECT_EQ(log.find("pin=1234"), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos) << "the session token is never logged";
    EXPECT_NE(file("outbox").find("to 09171234567: Your Velmora verification code is "), std::string::npos);
}

TEST_F(ServerProgram, RefusesAnUnknownOptionWithUsage)
{
    const int status = std::system((std::string(VELMORA_SERVER_BINARY) + " --lisen 1 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
} // namespace velmora::test
