/*
 * Runs the app in a desktop window until the event loop ends: options, Qt application, stage,
 * services, keyboard and window are set up in that order and taken down in reverse.
 */
#include "platform/hosts/Host.h"

#include "platform/AllocatorSettings.h"
#include "platform/display/Fonts.h"
#include "platform/display/Stage.h"
#include "platform/hosts/DesktopServices.h"
#include "platform/hosts/PhoneWindow.h"
#include "platform/keyboard/KeyboardOverlay.h"

#include <QGuiApplication>

#include <exception>
#include <iostream>

namespace platform {

int runWindowHost(int argc, char** argv, AppEntry entry)
{
    applyAllocatorSettings();
    HostOptions options;
    // Done before Qt starts, so a bad command line ends with a message and exit code 2 even
    // without a display.
    try {
        options = parseHostOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "velmora: " << e.what() << '\n';
        return 2;
    }
    QGuiApplication app(argc, argv);
    loadFonts();
    auto stage = std::make_shared<Stage>(options.width, options.height);
    const DesktopServices services = DesktopServices::install(*stage, options);
    int code = 0;
    {
        // The block destroys the window, then the keyboard, before uninstall clears the stage,
        // whose focus changes would otherwise still reach the overlay.
        KeyboardOverlay keyboard(*stage, [height = services.keyboardHeight](double px) { height->setHeight(px); });
        PhoneWindow window(*stage, keyboard);
        window.show();
        entry(*stage, options);
        window.startTicking();
        code = app.exec();
    }
    DesktopServices::uninstall(*stage);
    return code;
}

}  // namespace platform
