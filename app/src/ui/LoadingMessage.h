#pragma once
// The app's single wait overlay: a full-screen dim with a card showing a spinner and the
// message of the running request. The request machinery shows it (allowInterrupt) and hides
// it (dismiss) when the request it belongs to completes. While shown it takes the presses
// meant for the screen beneath. Look 1 has a cancel button, look 2 does not.

#include "network/PendingRequest.h"
#include "network/RequestOverlay.h"
#include "platform/display/Symbol.h"

#include <string>
#include <vector>

namespace platform {
class TextField;
}

class LoadingMessage : public platform::Symbol, public RequestOverlay {
public:
    LoadingMessage();
    ~LoadingMessage() override;

    void setCancellable(bool on) override;
    void showFor(const PendingRequestPtr& request, const std::string& message) override;
    void requestEnded(const PendingRequestPtr& request) override;

    // Shows the overlay with `strMessage`; `loader` becomes the request it belongs to.
    void allowInterrupt(PendingRequestPtr loader, const std::string& strMessage);
    // The message followed by " N%", while `loader` is still the request the overlay belongs to.
    void showProgress(const PendingRequestPtr& loader, int percent) override;
    // Forgets the request and hides the overlay.
    void dismiss();
    PendingRequestPtr targetLoader() const { return targetLoader_; }
    void setCancelVisible(bool on);
    // The message as the current look shows it.
    const platform::TextField& label();

protected:
    void built() override;

private:
    void cancel();
    void setLabels(const std::string& text);

    // Each look has its own card; both show the message, whichever look comes up.
    std::vector<platform::TextField*> labels_;
    platform::Element* btnCancel_ = nullptr;
    PendingRequestPtr targetLoader_;
    std::string message_;
    int percent_ = -1;  // none shown
};
