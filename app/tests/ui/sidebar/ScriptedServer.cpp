/*
 * Serves scripted HTTP answers to the app from threads inside the test process. One thread accepts
 * connections and gives each its own thread, which reads a single request, records it, waits while
 * its path is held, then answers and closes. The test's thread and the connection threads share
 * the routes, the holds and the records under one mutex, and a condition variable wakes held
 * connections on release or shutdown. Scripting a path may happen at any time, since the answer is
 * looked up just before it is sent.
 */
#include "ui/sidebar/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace testsupport {

namespace {

// The value of header `name` (lower case, with its colon) in the request head, "" when absent.
std::string headerValue(const std::string& head, const std::string& name)
{
    // Lower-casing keeps the length, so a position found in the copy holds in the original, from
    // which the value is taken with its case intact.
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading line break ties the match to the start of a line, so "X-Content-Length:" is not
    // taken for "content-length:".
    auto at = lower.find("\r\n" + name);
    if (at == std::string::npos) return {};
    at = head.find_first_not_of(' ', at + 2 + name.size());
    return head.substr(at, head.find("\r\n", at) - at);
}

std::size_t contentLength(const std::string& head)
{
    // An absent header gives "", which converts to 0, so a request without a body is complete at
    // its blank line.
    return std::strtoul(headerValue(head, "content-length:").c_str(), nullptr, 10);
}

}  // namespace

ScriptedServer::ScriptedServer()
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, which lets the system choose a free one; getsockname() then reads it
    // back. If any step fails, port_ stays 0, running() is false and no thread starts.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer()
{
    {
        // The flag is atomic, yet set under the mutex: otherwise a handler that had just checked
        // it and was about to wait could miss the notification and sleep for good.
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    released_.notify_all();
    // The accepting thread must end first, as it alone adds to connections_ and could otherwise do
    // so during the loop below.
    if (thread_.joinable()) thread_.join();
    for (auto& connection : connections_) connection.join();
    if (listener_ >= 0) close(listener_);
}

std::string ScriptedServer::root() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void ScriptedServer::answer(const std::string& path, int status, std::string body)
{
    const std::lock_guard lock(mutex_);
    routes_[path] = {status, std::move(body)};
}

void ScriptedServer::hold(const std::string& path)
{
    const std::lock_guard lock(mutex_);
    held_.insert(path);
}

void ScriptedServer::release(const std::string& path)
{
    {
        const std::lock_guard lock(mutex_);
        held_.erase(path);
    }
    // Wakes all waiters, since connections held on different paths share the one condition
    // variable; each checks its own path again.
    released_.notify_all();
}

std::vector<std::string> ScriptedServer::requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

int ScriptedServer::count(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    int n = 0;
    // A prefix match: "/a" counts "/a?x=1", but also "/ab".
    for (const std::string& target : requests_) n += target.rfind(path, 0) == 0 ? 1 : 0;
    return n;
}

std::string ScriptedServer::lastBody(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    const auto it = bodies_.find(path);
    return it == bodies_.end() ? std::string() : it->second;
}

std::string ScriptedServer::authorization(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    const auto it = authorizations_.find(path);
    return it == authorizations_.end() ? std::string() : it->second;
}

void ScriptedServer::serve()
{
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        // Gives up after 20 ms so that the loop sees stop_ soon, even when no client ever
        // connects.
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        // A client that opens a connection and says nothing gives up its turn after a while.
        const timeval patience{2, 0};
        // The limit applies to each read; when it runs out, read() returns -1 and handle() leaves
        // without answering.
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        // The descriptor is captured by value because the variable ends with this turn of the
        // loop. Closing it here covers each early return in handle().
        connections_.emplace_back([this, client] {
            handle(client);
            close(client);
        });
    }
}

void ScriptedServer::handle(int client)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // The whole body is read before answering: closing with unread data would reset the
    // connection under the client's feet.
    const std::size_t headerEnd = request.find("\r\n\r\n") + 4;
    const std::string head = request.substr(0, headerEnd);
    const std::size_t bodyLength = contentLength(head);
    while (request.size() < headerEnd + bodyLength) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /a?x=1 HTTP/1.1" gives the target "/a?x=1" and the path "/a"; without a query the path
    // is the whole target.
    const auto start = request.find(' ') + 1;
    const std::string target = request.substr(start, request.find(' ', start) - start);
    const std::string path = target.substr(0, target.find('?'));
    std::pair<int, std::string> reply{404, "no such route"};
    {
        std::unique_lock lock(mutex_);
        // Recorded before the wait, so a test can see that a held request has arrived.
        requests_.push_back(target);
        bodies_[path] = request.substr(headerEnd, bodyLength);
        authorizations_[path] = headerValue(head, "authorization:");
        released_.wait(lock, [&] { return stop_ || !held_.contains(path); });
        if (const auto it = routes_.find(path); it != routes_.end()) reply = it->second;
    }
    const std::string response = "HTTP/1.1 " + std::to_string(reply.first) +
                                 " Scripted\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                 std::to_string(reply.second.size()) + "\r\n\r\n" + reply.second;
    // write() may take only part of the data, so the rest is sent in further turns.
    for (std::size_t sent = 0; sent < response.size();) {
        const ssize_t n = write(client, response.data() + sent, response.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace testsupport
