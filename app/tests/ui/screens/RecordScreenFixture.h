#pragma once
// The crew-record screens' test bed: the shell's stage, dialog box and scripted server, the
// loading overlay, the demo SIM number, and a screen opened beneath the dialog as the screen
// container places it. Paths the test does not script answer 404: the request fails.

#include "ui/sidebar/ShellFixture.h"

#include <memory>
#include <string>

class LoadingMessage;

namespace testsupport {

class RecordScreenFixture : public ShellFixture {
protected:
    static constexpr const char* sim = "09171234567";
    static std::string path(std::string_view operation);  // the server path of an operation

    void SetUp() override;

    // Adds the screen beneath the dialog and waits until its requests have been answered.
    template <class S>
    std::shared_ptr<S> open(std::shared_ptr<S> screen)
    {
        shell->stage().addChildAt(screen, 0);
        EXPECT_TRUE(waitForRequests());
        return screen;
    }
    void close(const std::shared_ptr<platform::Element>& screen);
    // Presses a button of the showing dialog, then waits for what that sends.
    void press(const char* button);

    std::shared_ptr<LoadingMessage> overlay;
};

}  // namespace testsupport
