#pragma once
// The wait overlay as server access sees it: shown for the latest request that carries a
// message, told an upload's progress, and hidden only by the completion of the request it
// belongs to. The toolkit's loading overlay stands behind it and installs itself
// (ServerAccess::setOverlay), so server access never sees a display element.

#include "network/PendingRequest.h"

#include <string>

class RequestOverlay {
public:
    virtual ~RequestOverlay() = default;

    // Whether the overlay offers a cancel button (a GET may; an upload keeps what was set).
    virtual void setCancellable(bool on) = 0;
    // Shows `message`; `request` becomes the one the overlay belongs to.
    virtual void showFor(const PendingRequestPtr& request, const std::string& message) = 0;
    // The message followed by " N%", while the overlay still belongs to `request`.
    virtual void showProgress(const PendingRequestPtr& request, int percent) = 0;
    // Hides the overlay if it still belongs to `request`.
    virtual void requestEnded(const PendingRequestPtr& request) = 0;
};
