#pragma once
// A running server request, as the loading overlay holds it: the overlay may close it
// (abandon it, so neither callback ever runs) and only its own request may dismiss it.

#include "platform/Services.h"

#include <memory>

class PendingRequest {
public:
    explicit PendingRequest(platform::RequestId id) : id_(id) {}

    platform::RequestId id() const { return id_; }
    bool closed() const { return closed_; }
    // Abandons the request: the transfer stops and no callback runs.
    void close()
    {
        if (closed_) return;
        closed_ = true;
        if (auto* http = platform::services().http.get()) http->abort(id_);
    }

private:
    platform::RequestId id_;
    bool closed_ = false;
};

using PendingRequestPtr = std::shared_ptr<PendingRequest>;
