/*
 * Accepts connections on a thread of its own, records each request it can read and answers with
 * the next scripted status. The next accept is queued only after the current request is dealt
 * with, so requests are handled one at a time and their order decides which status each gets. The
 * mutex guards the record, which the test's thread reads while the receiver's thread adds to it.
 */
#include "support/LoopbackReceiver.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace velmora::test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

LoopbackReceiver::LoopbackReceiver(std::vector<int> statuses)
    : statuses_(std::move(statuses)), acceptor_(ioc_, {net::ip::make_address("127.0.0.1"), 0})
{
    // The accept must be pending before the thread starts, since run() returns at once when there
    // is no work.
    accept();
    thread_ = std::thread([this] { ioc_.run(); });
}

LoopbackReceiver::~LoopbackReceiver()
{
    // The thread uses the members, so it has to be joined before they are destroyed.
    ioc_.stop();
    thread_.join();
}

std::string LoopbackReceiver::url() const
{
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/send";
}

std::vector<LoopbackReceiver::Received> LoopbackReceiver::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

// Counts from construction, not from this call, so requests that came earlier count and may let it
// return at once.
bool LoopbackReceiver::waitFor(std::size_t requests) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return received_.size() >= requests; });
}

void LoopbackReceiver::accept()
{
    acceptor_.async_accept([this](beast::error_code ec, net::ip::tcp::socket socket) {
        if (ec) return;
        serve(std::move(socket));
        accept();
    });
}

// One request a connection, read and answered on the receiver's thread: the gateway under test
// opens a fresh connection for every attempt.
void LoopbackReceiver::serve(net::ip::tcp::socket socket)
{
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    beast::error_code ec;
    http::read(socket, buffer, request, ec);
    // An unreadable request is neither recorded nor uses up a status.
    if (ec) return;
    int status = 0;
    {
        std::lock_guard lock(mutex_);
        // The list must not be empty. With {500, 200} the first request gets index 0, the second
        // index 1, and the third min(2, 1) = 1, so 200 again.
        status = statuses_.at(std::min(received_.size(), statuses_.size() - 1));
        // Recorded before the answer goes out, so a client that has its answer finds the request
        // in received().
        received_.push_back({std::string(request.method_string()), std::string(request.target()),
                             std::string(request[http::field::authorization]),
                             std::string(request[http::field::content_type]), std::string(request["Idempotency-Key"]),
                             request.body()});
    }
    arrived_.notify_all();
    if (status == 0) {
        // Letting the socket go would close the connection and the client would see an error
        // instead of silence.
        held_.push_back(std::move(socket));
        return;
    }
    http::response<http::string_body> response(static_cast<http::status>(status), 11);
    response.body() = "{}";
    response.prepare_payload();
    http::write(socket, response, ec);
}

}  // namespace velmora::test
