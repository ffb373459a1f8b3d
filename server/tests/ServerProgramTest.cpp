// The velmora-server program itself: first line, serving, graceful stop, no secrets in its log.
#include "support/ConsoleBrowser.h"
#include "support/Exposition.h"
#include "support/HttpClient.h"
#include "support/LoopbackReceiver.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace velmora::test {
namespace {

// Runs the real server binary as a child process and judges it from outside: its first output
// line, HTTP replies, log, outbox and exit status. start() forks and execs the program and returns
// its first line, from which portOf() gets the port the system chose. Tests then send requests,
// stop the program and read its files; searches for text that must not be in the log come after
// the stop, when the log is complete. pid_ is shared by start(), stop() and TearDown() and tells
// whether a child is still to be reaped. Runs that should be refused go through std::system
// instead.
class ServerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("velmora-program-" + std::to_string(getpid()));
        // Process ids are reused, so a directory of the same name may be left from an earlier run.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        // Finds a live child when a test failed before stopping it. The check matters because
        // kill(-1, ...) would signal every process the user may signal. Waiting before remove_all
        // ensures the program no longer writes into the directory.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    // The usual options: a fresh store with the demo seed, an outbox, two threads.
    std::vector<std::string> standardOptions() const
    {
        // Name and value alternate and --listen comes first; the tests that erase --sms-outbox
        // with its value or skip the first pair count on that. Port 0 makes the system pick a free
        // one.
        return {"--listen",     "127.0.0.1:0",
                "--store",      "sqlite:" + (dir_ / "s.sqlite").string(),
                "--seed",       seedFile(),
                "--sms-outbox", (dir_ / "outbox").string(),
                "--threads",    "2"};
    }
    static std::string seedFile() { return (TestServer::sourceDir() / "seed" / "demo.json").string(); }
    // Starts the program, under a descriptor limit when one is given, and gives its first line.
    std::string start(std::optional<rlimit> descriptors = std::nullopt)
    {
        return start(standardOptions(), descriptors);
    }
    std::string start(std::vector<std::string> options, std::optional<rlimit> descriptors = std::nullopt)
    {
        options.insert(options.begin(), "velmora-server");
        std::vector<char*> argv;
        // argv points into the strings of options, which is not changed after this, and execv
        // needs the closing null pointer.
        for (auto& option : options) argv.push_back(option.data());
        argv.push_back(nullptr);
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // Set in the child, so the limit carries over through execv while the test process
            // keeps its own.
            if (descriptors) setrlimit(RLIMIT_NOFILE, &*descriptors);
            dup2(out[1], STDOUT_FILENO);
            std::freopen((dir_ / "log").c_str(), "w", stderr);
            execv(VELMORA_SERVER_BINARY, argv.data());
            // Reached only if execv failed. _exit skips the exit handlers and the buffered output
            // copied from the test process; 127 is the shell's status for a command not found.
            _exit(127);
        }
        // While the parent held the write end, read would not see the end of the pipe if the child
        // died before printing a line.
        close(out[1]);
        // Filled byte by byte up to the line feed. A program that exits early gives an empty or
        // cut-off line, which the callers' check for "listening on" catches.
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        return line;
    }
    static unsigned short portOf(const std::string& first)
    {
        return static_cast<unsigned short>(std::stoi(first.substr(first.rfind(':') + 1)));
    }
    // Signs in with password, SIM code and PIN, and reads two pages; gives the session token.
    std::string signInAndBrowse(unsigned short port)
    {
        HttpClient client(port);
        const std::string vrds = "/QuorlinVRDSWebAPI/API/MobileApp/";
        // %23 is an encoded #, which would otherwise begin the fragment and cut the password
        // short.
        EXPECT_EQ(client.get(vrds + "GetUsernamePassword?Username=juan.delacruz&Password=Seafarer%232024").status, 200);
        std::smatch code;
        // The match keeps iterators into outbox, so the text needs a name and must live until
        // code.str(1) is used.
        const std::string outbox = file("outbox");
        EXPECT_TRUE(std::regex_search(outbox, code, std::regex("code is (\\d{5})"))) << outbox;
        const auto valid =
            client.get(vrds + "GetValidateSimCardWithCode?simCardNumber=09171234567&code=" + code.str(1));
        const std::string token = XmlAnswer(valid.body).text("session_token");
        EXPECT_EQ(token.size(), 64u) << valid.body;
        // The requests after this run in the session the SIM code opened.
        client.setToken(token);
        EXPECT_EQ(client.get(vrds + "GetValidatePIN?simsource=09171234567&pin=1234").status, 200);
        EXPECT_EQ(client.get("/KDXMobileAPI/api/system/checkupdates?recipient_control_id=10021").status, 200);
        EXPECT_EQ(client.get("/KDXMobileAPI/api/news/getall?page_number=0").status, 200);
        return token;
    }
    // The console's port, from its line in the log (written by a thread of its own, so awaited).
    unsigned short consolePort() const
    {
        std::smatch match;
        // Tries 500 times with 10 ms between, so for about five seconds, then fails the test and
        // returns 0.
        for (int i = 0; i < 500; ++i) {
            const std::string log = file("log");
            if (std::regex_search(log, match, std::regex("console on 127\\.0\\.0\\.1:(\\d+)")))
                return static_cast<unsigned short>(std::stoi(match.str(1)));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no console line in the log: " << file("log");
        return 0;
    }
    // SIGTERM, and a clean exit.
    void stop()
    {
        // ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to end
        // the test too.
        ASSERT_EQ(kill(pid_, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
        // The child is reaped and its id may be given to another process, so TearDown must not
        // signal it.
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    static void expectNoPersonalValues(const std::string& log, const std::string& token)
    {
        // The values are those signInAndBrowse() sends, so the check means something only after it
        // has run.
        EXPECT_EQ(log.find("10021"), std::string::npos) << "no control id";
        EXPECT_EQ(log.find("09171234567"), std::string::npos) << "no mobile number, not even the SMS's";
        EXPECT_EQ(log.find("Seafarer"), std::string::npos);
        EXPECT_EQ(log.find("juan"), std::string::npos);
        EXPECT_EQ(log.find("pin=1234"), std::string::npos);
        EXPECT_EQ(log.find(token), std::string::npos) << "the session token is never logged";
    }
    std::string file(const char* name) const
    {
        // An absolute name replaces dir_ in the path, which lets one test read the limits file
        // under /proc through this. A missing file reads as empty.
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
    const std::string token = signInAndBrowse(portOf(first));
    ASSERT_NO_FATAL_FAILURE(stop());

    const std::string log = file("log");
    EXPECT_NE(log.find("checkupdates?recipient_control_id 200"), std::string::npos) << "names without values";
    EXPECT_NE(log.find("getall?page_number=0 200"), std::string::npos) << "the value of a harmless parameter";
    expectNoPersonalValues(log, token);
    EXPECT_NE(file("outbox").find("to 09171234567: Your Velmora verification code is "), std::string::npos);
    EXPECT_NE(log.find(" warning SMS codes are written in the clear to "), std::string::npos) << log;
}

// With a real gateway the sign-in answers at once and the code goes out over HTTP, not to any file or log.
TEST_F(ServerProgram, SendsCodesToTheHttpGateway)
{
    LoopbackReceiver receiver({200});
    const auto secret = dir_ / "sms-secret";
    std::ofstream(secret) << "gw-token-77\n";
    // Owner read and write, mode 0600; the program refuses a secret file that others can read.
    std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto options = standardOptions();
    // Option and value go together, and the outbox must go since it may not be combined with a
    // gateway.
    const auto outbox = std::find(options.begin(), options.end(), "--sms-outbox");
    options.erase(outbox, outbox + 2);
    options.insert(options.end(), {"--sms-url", receiver.url(), "--sms-secret-file", secret.string()});
    const std::string first = start(options);
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    HttpClient client(portOf(first));
    ASSERT_EQ(
        client
            .get("/QuorlinVRDSWebAPI/API/MobileApp/GetUsernamePassword?Username=juan.delacruz&Password=Seafarer%232024")
            .status,
        200);
    // The sign-in is answered without waiting for the gateway, so the message may arrive after the
    // reply.
    ASSERT_TRUE(receiver.waitFor(1));
    const auto sent = receiver.received().front();
    // The line feed written to the file is not part of the token sent.
    EXPECT_EQ(sent.authorization, "Bearer gw-token-77");
    std::smatch code;
    ASSERT_TRUE(std::regex_search(sent.body, code, std::regex(R"(^\{"to":"09171234567","text":".*code is (\d{5}))")))
        << sent.body;
    ASSERT_NO_FATAL_FAILURE(stop());
    const std::string log = file("log");
    EXPECT_NE(log.find("SMS texts go to the gateway at http://127.0.0.1:"), std::string::npos) << log;
    // The code is taken from the message itself, so the search is for the value this run really
    // used.
    for (const std::string& secretText : {code.str(1), std::string("09171234567"), std::string("gw-token-77")})
        EXPECT_EQ(log.find(secretText), std::string::npos) << secretText;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "outbox"));
}

// A log shipper gets one JSON object a line, with the access line's fields and its rules.
TEST_F(ServerProgram, JsonLogIsOneObjectALineWithTheAccessFields)
{
    auto options = standardOptions();
    options.insert(options.end(), {"--log-format", "json"});
    const std::string first = start(options);
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    const std::string token = signInAndBrowse(portOf(first));
    // A quote, a backslash and the lone byte FF, which is not valid UTF-8, followed by C3 A9,
    // which is. The first two would break the JSON line if written unescaped.
    HttpClient(portOf(first)).get("/odd\"path\\\xff\xc3\xa9");
    ASSERT_NO_FATAL_FAILURE(stop());

    const std::string log = file("log");
    expectNoPersonalValues(log, token);
    simdjson::dom::parser parser;
    std::set<std::string> levels;
    std::map<std::string, std::string> queries;
    std::string odd;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // The views read from object belong to the parser and last only until its next parse, so
        // what is kept past this round is copied into strings.
        simdjson::dom::object object;
        ASSERT_EQ(parser.parse(line).get(object), simdjson::SUCCESS) << line;
        std::string_view time, level;
        ASSERT_EQ(object["time"].get(time), simdjson::SUCCESS) << line;
        EXPECT_TRUE(std::regex_match(std::string(time), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << line;
        ASSERT_EQ(object["level"].get(level), simdjson::SUCCESS) << line;
        levels.insert(std::string(level));
        if (level != "access") {
            std::string_view message;
            EXPECT_EQ(object["message"].get(message), simdjson::SUCCESS) << line;
            continue;
        }
        std::string_view method, path, query;
        int64_t status = 0, bytes = -1, micros = -1;
        ASSERT_EQ(object["method"].get(method), simdjson::SUCCESS) << line;
        ASSERT_EQ(object["path"].get(path), simdjson::SUCCESS) << line;
        ASSERT_EQ(object["status"].get(status), simdjson::SUCCESS) << line;
        ASSERT_EQ(object["bytes"].get(bytes), simdjson::SUCCESS) << line;
        ASSERT_EQ(object["micros"].get(micros), simdjson::SUCCESS) << line;
        EXPECT_TRUE(method == "GET" && status >= 200 && bytes >= 0 && micros >= 0) << line;
        // The query is optional: the odd path is sent without one. Entries are keyed by the last
        // part of the path, such as "getall".
        if (object["query"].get(query) == simdjson::SUCCESS)
            queries[std::string(path.substr(path.rfind('/') + 1))] = query;
        if (path.starts_with("/odd")) odd = path;
    }
    // EF BF BD is U+FFFD, the replacement character, in UTF-8; C3 A9 passes through unchanged.
    EXPECT_EQ(odd, "/odd\"path\\\xef\xbf\xbd\xc3\xa9") << "quotes kept, a byte that is not UTF-8 replaced";
    EXPECT_EQ(levels, (std::set<std::string>{"access", "info", "warning"})) << "the outbox warns";
    EXPECT_EQ(queries["checkupdates"], "recipient_control_id");
    EXPECT_EQ(queries["getall"], "page_number=0");
    // This request carries the password, so not even its parameter names are shown.
    EXPECT_EQ(queries["GetUsernamePassword"], "[hidden]");
}

// The monitoring agent's view, on the console's listener: health, and metrics in the exposition
// format whose counters follow the traffic of the public listener.
TEST_F(ServerProgram, ConsoleListenerServesHealthAndMetricsThatFollowTraffic)
{
    const std::string first = start();
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    const unsigned short api = portOf(first);
    HttpClient agent(consolePort());
    const auto health = agent.get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    // Taken before the traffic, so later checks can compare differences and need not assume that
    // counters start at zero.
    const Exposition before(agent.get("/metrics").body);
    ASSERT_TRUE(before.problems().empty()) << before.problems().front();

    signInAndBrowse(api);
    EXPECT_EQ(HttpClient(api).get("/no/such/path?sim=09171234567").status, 404);
    EXPECT_EQ(HttpClient(api).get("/metrics").status, 404) << "never on the public listener";
    EXPECT_EQ(HttpClient(api).get("/healthz").status, 404);
    // A request is counted once its answer is written, which the client may see a moment before.
    const std::string news = "/kdxmobileapi/api/news/getall";
    const std::map<std::string, std::string> other404{{"route", "other"}, {"code", "404"}};
    const std::map<std::string, std::string> news200{{"route", news}, {"code", "200"}};
    HttpReply scrape;
    // Up to 200 scrapes, 5 ms apart, until the three 404s and the news request are counted.
    // Running out of tries is no failure here; the exact checks below decide.
    for (int i = 0; i < 200; ++i) {
        scrape = agent.get("/metrics");
        const Exposition now(scrape.body);
        const auto counted = [&](const std::map<std::string, std::string>& labels) {
            return now.value("velmora_http_requests_total", labels) -
                   before.value("velmora_http_requests_total", labels);
        };
        if (counted(other404) >= 3 && counted(news200) >= 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(scrape.contentType, "text/plain; version=0.0.4; charset=utf-8");
    const Exposition after(scrape.body);
    ASSERT_TRUE(after.problems().empty()) << after.problems().front();

    const auto moved = [&](const std::string& name, const std::map<std::string, std::string>& labels) {
        return after.value(name, labels) - before.value(name, labels);
    };
    EXPECT_EQ(moved("velmora_http_requests_total", news200), 1);
    EXPECT_EQ(moved("velmora_http_request_duration_seconds_count", {{"route", news}}), 1);
    EXPECT_GT(moved("velmora_http_request_duration_seconds_sum", {{"route", news}}), 0);
    EXPECT_EQ(moved("velmora_http_requests_total", other404), 3)
        << "the unknown path and the two refused operations addresses";
    EXPECT_GT(moved("velmora_store_statement_duration_seconds_count", {}), 5);
    EXPECT_EQ(after.value("velmora_store_up"), 1);
    EXPECT_EQ(after.value("velmora_sessions_live"), 1) << "the sign-in's session";
    EXPECT_EQ(moved("velmora_sms_sent_total", {}), 1) << "the sign-in's code";
    EXPECT_EQ(after.value("velmora_sms_failed_total"), 0);
    EXPECT_GE(after.value("velmora_messages_waiting"), 0);
    // More than standard input, output and error, since the store, log and listeners hold
    // descriptors too.
    EXPECT_GT(after.value("process_open_fds"), 3);
    EXPECT_GE(after.value("process_max_fds"), after.value("process_open_fds"));
    EXPECT_EQ(after.type("velmora_http_requests_total"), "counter");
    EXPECT_EQ(after.type("velmora_http_request_duration_seconds"), "histogram");
    EXPECT_EQ(scrape.body.find("09171234567"), std::string::npos) << "no path or query of a request is shown";
}

// Idle connections past the descriptor limit: the server makes room by closing the ones idle the
// longest, serves an honest client, and logs the failed accepts at most once a second.
TEST_F(ServerProgram, OutOfDescriptorsClosesTheOldestIdleAndServesOn)
{
    constexpr rlim_t kHard = 64;
    // Soft limit 32, hard limit 64: a program may raise the first up to the second without
    // privileges.
    const std::string first = start(rlimit{32, kHard});
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    const auto port = portOf(first);
    const std::string limits = file(("/proc/" + std::to_string(pid_) + "/limits").c_str());
    EXPECT_TRUE(std::regex_search(limits, std::regex("Max open files +64 +64 ")))
        << "soft limit raised to the hard one";

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> idle;
    // Twice the hard limit, 128 connections, so the server cannot hold them at once. connect() can
    // succeed before the server accepts, because the kernel completes the handshake and queues the
    // connection.
    for (rlim_t i = 0; i < 2 * kHard; ++i) {
        idle.push_back(socket(AF_INET, SOCK_STREAM, 0));
        ASSERT_EQ(connect(idle.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const auto started = std::chrono::steady_clock::now();
    HttpClient honest(port);
    EXPECT_EQ(honest.get("/KDXMobileAPI/api/news/getall?page_number=0").status, 200);
    char byte = 0;
    // recv gives 0 when the other side has closed the connection; nothing was sent on it, so there
    // is no data to read first.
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
    // seconds is rounded down and its clock starts only after the connections were opened, hence
    // the 2 to spare: a run of 0.4 s may show 2 lines.
    EXPECT_LE(acceptLines, seconds.count() + 2) << "at most one accept line a second";
}

TEST_F(ServerProgram, ServesTheConsoleOnALoopbackListenerOfItsOwnToStaffAddedByTheAdminTool)
{
    const std::string first = start();
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
    const auto apiPort = static_cast<unsigned short>(std::stoi(first.substr(first.rfind(':') + 1)));
    std::smatch console;
    for (int i = 0; i < 100; ++i) {
        const std::string log = file("log");
        if (std::regex_search(log, console, std::regex("console on 127\\.0\\.0\\.1:(\\d+)"))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(console.empty()) << file("log");
    const auto consolePort = static_cast<unsigned short>(std::stoi(console.str(1)));
    EXPECT_NE(consolePort, apiPort);
    EXPECT_EQ(HttpClient(apiPort).get("/signin").status, 404);

    const std::string store = "sqlite:" + (dir_ / "s.sqlite").string();
    // The tool opens the same store as the running server, so the new account must work without a
    // restart.
    const std::string admin = std::string(VELMORA_ADMIN_BINARY) + " --store " + store;
    // The password comes in on standard input, not as an argument of the tool. The status of a
    // pipeline is that of its last command, here the tool.
    EXPECT_EQ(
        std::system(("echo 'a long staff secret' | " + admin + " add-staff rosa.reyes operator >/dev/null").c_str()),
        0);
    EXPECT_NE(std::system(("echo short | " + admin + " add-staff rosa.two operator 2>/dev/null").c_str()), 0)
        << "a short password is refused";
    EXPECT_NE(std::system(("echo 'a long staff secret' | " + admin + " add-staff rosa.two boss 2>/dev/null").c_str()),
              0)
        << "an unknown role is refused";
    ConsoleBrowser browser(consolePort);
    EXPECT_EQ(browser.signIn("rosa.reyes", "a long staff secret").location, "/");
    EXPECT_NE(browser.get("/").body.find("rosa.reyes (operator)"), std::string::npos);
}

TEST_F(ServerProgram, ConsoleNeverSharesTheApiAddress)
{
    const std::string binary = VELMORA_SERVER_BINARY;
    const std::string store = " --store sqlite:" + (dir_ / "t.sqlite").string();
    // std::system returns only when the program ends, so this counts on the program refusing the
    // options instead of starting to serve.
    const int same =
        std::system((binary + store + " --listen 127.0.0.1:8181 --console-listen 127.0.0.1:8181 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(same), 2);
}

TEST_F(ServerProgram, RefusesAnUnknownOptionWithUsage)
{
    // The misspelt name is deliberate: it must be rejected, not ignored.
    const int status = std::system((std::string(VELMORA_SERVER_BINARY) + " --lisen 1 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// Every option the program takes is a key of its configuration file, and the command line wins.
TEST_F(ServerProgram, StartsFromItsConfigurationFileWithTheCommandLineWinning)
{
    const auto options = standardOptions();
    std::ofstream conf(dir_ / "server.conf");
    // Port 1 here and port 0 on the command line: the two differ, so the port the program comes up
    // on depends on which of them wins.
    conf << "# as an operator would write it\nlisten = 127.0.0.1:1\nno-access-log = true\n";
    // Starts at 2 to leave out the --listen pair, and substr(2) drops the dashes: "--threads", "2"
    // becomes "threads = 2".
    for (std::size_t i = 2; i < options.size(); i += 2) conf << options[i].substr(2) << " = " << options[i + 1] << '\n';
    // Closed, and so flushed, before the program reads it.
    conf.close();
    const std::string first = start({"--config", (dir_ / "server.conf").string(), "--listen", "127.0.0.1:0"});
    ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first << file("log");
    const auto port = portOf(first);
    EXPECT_EQ(HttpClient(port).get("/KDXMobileAPI/api/news/getall?page_number=0").status, 200)
        << "seeded from the file";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    EXPECT_EQ(file("log").find("getall"), std::string::npos) << "the file's switch turned the access log off";
}

TEST_F(ServerProgram, ABadConfigurationValueNamesItsLineAndKey)
{
    // The bad value stands on the second line, the number the message must give.
    std::ofstream(dir_ / "server.conf") << "store = sqlite:" << (dir_ / "s.sqlite").string() << "\nthreads = lots\n";
    const std::string command = std::string(VELMORA_SERVER_BINARY) + " --config " + (dir_ / "server.conf").string() +
                                " 2>" + (dir_ / "err").string();
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    EXPECT_NE(file("err").find("server.conf line 2, threads: must be a whole number"), std::string::npos)
        << file("err");
}

// SMS set-ups that would leak codes or the gateway's secret stop the program before it serves.
TEST_F(ServerProgram, RefusesUnsafeSmsOptions)
{
    const std::string secret = (dir_ / "secret").string();
    std::ofstream(secret) << "gw-token\n";
    // Mode 0404: others may read the file, which is what the last case is refused for.
    std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    const std::string store = "sqlite:" + (dir_ / "refused.sqlite").string();
    struct Refusal {
        std::string options;
        int status;
        const char* says;
    };
    // Contradicting or incomplete options give status 2, an unfit secret file 1. The first and
    // third case name the same readable file and still give 2, so the options are judged before
    // the file.
    for (const Refusal& refusal :
         std::vector<Refusal>{{"--sms-url http://127.0.0.1:9/ --sms-secret-file " + secret + " --sms-outbox o.txt", 2,
                               "exclude each other"},
                              {"--sms-url http://127.0.0.1:9/", 2, "go together"},
                              {"--sms-url http://sms.example.com/ --sms-secret-file " + secret, 2, "https://"},
                              {"--sms-url http://127.0.0.1:9/ --sms-secret-file " + secret, 1, "chmod 600"}}) {
        const std::string err = (dir_ / "err").string();
        const int status = std::system((std::string(VELMORA_SERVER_BINARY) + " --listen 127.0.0.1:0 --store " + store +
                                        " " + refusal.options + " 2>" + err)
                                           .c_str());
        EXPECT_EQ(WEXITSTATUS(status), refusal.status) << refusal.options;
        EXPECT_NE(file("err").find(refusal.says), std::string::npos) << refusal.options << ": " << file("err");
        EXPECT_EQ(file("err").find("gw-token"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "refused.sqlite")) << "refused before the store is opened";
}

}  // namespace
}  // namespace velmora::test
