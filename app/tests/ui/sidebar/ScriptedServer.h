#pragma once
// A tiny HTTP server on a free loopback port for the shell's tests: it answers each path with
// the status and body the test scripted and records every request target it receives, and the
// body and Authorization header of the last request for each path. A held path keeps its
// requests waiting, as a slow server would, until the test releases it.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    bool running() const { return port_ > 0; }
    std::string root() const;  // "http://127.0.0.1:PORT/", the app's server root

    // Answers requests for `path` (without the query) from now on; unscripted paths get 404.
    void answer(const std::string& path, int status, std::string body);
    // Requests for `path` are recorded on arrival but answered only after release(path), with
    // the answer scripted by then.
    void hold(const std::string& path);
    void release(const std::string& path);
    std::vector<std::string> requests() const;  // targets with their queries, in arrival order
    int count(const std::string& path) const;   // requests whose target starts with `path`
    // The body of the last request for `path` (without the query), "" when none came.
    std::string lastBody(const std::string& path) const;
    // The Authorization header of the last request for `path`, "" when it had none.
    std::string authorization(const std::string& path) const;

private:
    void serve();
    void handle(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<int, std::string>> routes_;
    std::set<std::string> held_;
    std::condition_variable released_;
    std::vector<std::string> requests_;
    std::map<std::string, std::string> bodies_;
    std::map<std::string, std::string> authorizations_;
    std::thread thread_;
    std::vector<std::thread> connections_;  // one a connection, so a silent client blocks no other
};

}  // namespace testsupport
