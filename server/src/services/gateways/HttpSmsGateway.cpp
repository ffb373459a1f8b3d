/*
 * Queues texts and posts them to the gateway from one worker thread. send builds the JSON body and
 * the idempotency key up front; work takes the texts in order and hands each to deliver, which
 * posts, backs off and retries until the text is counted as sent or goes to giveUp. mutex_ guards
 * the queue and stopping_, and is not held during a post. wake_ serves both the idle wait and the
 * back-off, so a stop cuts either short.
 */
#include "services/gateways/HttpSmsGateway.h"

#include "http/ServerLog.h"
#include "security/Secrets.h"

#include <algorithm>
#include <cstdio>

namespace velmora {

namespace {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the cast, a UTF-8 byte from 0x80 up would be negative where char is
                // signed and be taken for a control character. Such bytes pass through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + '"';
}

// Worth another try: the gateway did not answer, or said it is busy or broken for now.
bool isTransient(const GatewayAnswer& answer)
{
    return answer.status == 0 || answer.status == 408 || answer.status == 429 || answer.status >= 500;
}

std::string reasonOf(const GatewayAnswer& answer)
{
    return answer.status == 0 ? answer.error : "status " + std::to_string(answer.status);
}

}  // namespace

HttpSmsGateway::HttpSmsGateway(GatewayUrl url, std::string secret, Options options)
    : HttpSmsGateway(std::move(url), std::move(secret), options, [](std::string_view line) { ServerLog::error(line); })
{
}

// worker_ must stay the last member: its thread starts during construction and at once uses the
// mutex, queue and flag declared before it.
HttpSmsGateway::HttpSmsGateway(GatewayUrl url, std::string secret, Options options, Log log)
    : request_(std::move(url), options.timeout),
      authorization_("Bearer " + std::move(secret)),
      options_(options),
      log_(std::move(log)),
      worker_([this] { work(); })
{
}

// The join can last as long as a post already under way, so up to one time-out. A back-off ends at
// once.
HttpSmsGateway::~HttpSmsGateway()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void HttpSmsGateway::send(const std::string& simNumber, const std::string& text)
{
    Text queued{simNumber, "{\"to\":" + jsonString(simNumber) + ",\"text\":" + jsonString(text) + "}",
                Secrets::token()};
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() < options_.queueCapacity && !stopping_) {
            queue_.push_back(std::move(queued));
            wake_.notify_one();
            return;
        }
    }
    // The text is moved only when it is queued, so it is still whole here, and the log is called
    // after the lock is released.
    giveUp(queued, "the queue is full");
}

std::string HttpSmsGateway::masked(const std::string& simNumber)
{
    // At most a third of the number is shown: 11 digits show 3, 5 digits show 1, and 2 digits show
    // none.
    const std::size_t shown = std::min<std::size_t>(3, simNumber.size() / 3);
    return std::string(simNumber.size() - shown, '*') + simNumber.substr(simNumber.size() - shown);
}

void HttpSmsGateway::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        const Text text = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        deliver(text);
        lock.lock();
    }
    for (const Text& text : queue_) giveUp(text, "the server stopped before it was sent");
}

void HttpSmsGateway::deliver(const Text& text)
{
    const GatewayRequest::Headers headers{
        {"Content-Type", "application/json"}, {"Authorization", authorization_}, {"Idempotency-Key", text.key}};
    auto backOff = options_.firstBackOff;
    for (int attempt = 1;; ++attempt) {
        const GatewayAnswer answer = request_.post(headers, text.body);
        if (answer.status >= 200 && answer.status < 300) {
            countSent();
            return;
        }
        if (!isTransient(answer) || attempt >= options_.attempts) {
            giveUp(text,
                   reasonOf(answer) + " after " + std::to_string(attempt) + " attempt" + (attempt == 1 ? "" : "s"));
            return;
        }
        if (!pause(backOff)) {
            giveUp(text, reasonOf(answer) + "; the server stopped before the next attempt");
            return;
        }
        // With the default options the waits are 1, 2, 4 and 8 seconds between five attempts. A
        // gateway that hangs can thus hold the worker for about 65 seconds, time-outs included,
        // while later texts queue up.
        backOff = std::min(backOff * 2, options_.maxBackOff);
    }
}

bool HttpSmsGateway::pause(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    // A notify from send also wakes this wait, but the predicate sends it back for the remaining
    // time. The new text is not missed, since work checks the queue before it sleeps.
    return !wake_.wait_for(lock, wait, [this] { return stopping_; });
}

void HttpSmsGateway::giveUp(const Text& text, const std::string& reason)
{
    countFailed();
    log_("an SMS to " + masked(text.to) + " was not sent: " + reason);
}

}  // namespace velmora
