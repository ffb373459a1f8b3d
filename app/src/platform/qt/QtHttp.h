#pragma once

#include "platform/Services.h"

#include <memory>

namespace platform {

// HTTP over QNetworkAccessManager. Completions come from the Qt event loop of the creating
// (UI) thread. Redirects are followed only when they keep the scheme, so https never drops
// to http. Addresses are never written to any log: their queries carry secrets.
class QtHttp : public Http {
public:
    QtHttp();
    ~QtHttp() override;
    QtHttp(const QtHttp&) = delete;
    QtHttp& operator=(const QtHttp&) = delete;

    RequestId send(HttpRequest request, std::function<void(const HttpResponse&)> done) override;
    void abort(RequestId id) override;
    bool inFlight() const override;
    bool awaitingAnswer() const override;
    bool trustAuthorities(const std::string& pemFile) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
