#pragma once

#include "services/gateways/GatewayRequest.h"
#include "services/gateways/GatewayUrl.h"
#include "services/gateways/SmsGateway.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace velmora {

// Hands each text to an HTTP gateway: POST {"to": number, "text": text} as JSON with
// `Authorization: Bearer SECRET` and an `Idempotency-Key` that stays the same over the retries of
// one text, so a gateway that got a text but whose answer was lost can drop the repeat.
// Texts wait in a bounded queue for one worker thread; `send` never waits for the gateway.
// A failed attempt (no answer, 408, 429, 5xx) is retried after a back-off that doubles up to a
// cap; any other status is final. A text given up is logged with the reason and the number's last
// three digits, never with the text.
class HttpSmsGateway : public SmsGateway {
public:
    struct Options {
        std::chrono::milliseconds timeout{10'000};
        int attempts = 5;
        std::chrono::milliseconds firstBackOff{1'000};
        std::chrono::milliseconds maxBackOff{30'000};
        std::size_t queueCapacity = 1'000;
    };
    using Log = std::function<void(std::string_view)>;

    HttpSmsGateway(GatewayUrl url, std::string secret, Options options);
    // The failure lines go to `log` instead of the server log.
    HttpSmsGateway(GatewayUrl url, std::string secret, Options options, Log log);
    // Texts still waiting are given up (and counted) rather than hold the stop.
    ~HttpSmsGateway() override;
    HttpSmsGateway(const HttpSmsGateway&) = delete;
    HttpSmsGateway& operator=(const HttpSmsGateway&) = delete;

    void send(const std::string& simNumber, const std::string& text) override;

    // "********567": enough to tell texts apart in the log, not enough to name the person.
    static std::string masked(const std::string& simNumber);

private:
    struct Text {
        std::string to;
        std::string body;
        std::string key;
    };

    void work();
    void deliver(const Text& text);
    // Waits out a back-off; false when the gateway is stopping.
    bool pause(std::chrono::milliseconds wait);
    void giveUp(const Text& text, const std::string& reason);

    GatewayRequest request_;
    std::string authorization_;
    Options options_;
    Log log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Text> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace velmora
