#pragma once

#include "platform/hosts/Host.h"
#include "platform/qt/DesktopKeyboardHeight.h"
#include "platform/qt/DesktopStatusBar.h"
#include "platform/qt/FilePictureSource.h"
#include "platform/qt/QtHttp.h"
#include "platform/qt/QtImageCodec.h"

namespace platform {

// The real services of the desktop hosts, installed on the host's data directory and stage.
// The pointers stay valid until uninstall().
struct DesktopServices {
    QtHttp* http = nullptr;
    QtImageCodec* images = nullptr;
    DesktopStatusBar* statusBar = nullptr;
    DesktopKeyboardHeight* keyboardHeight = nullptr;
    FilePictureSource* pictures = nullptr;

    // Pulls a server holds open are left out: nothing on screen waits for them.
    bool requestsInFlight() const { return http->awaitingAnswer() || images->loading() || pictures->picking(); }

    static DesktopServices install(Stage& stage, const HostOptions& options);
    // Takes the app off the stage while the services still work (its clean-up may abort
    // requests or write files), then removes the services.
    static void uninstall(Stage& stage);
};

}  // namespace platform
