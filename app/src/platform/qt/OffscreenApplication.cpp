#include "platform/qt/OffscreenApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace platform {

void OffscreenApplication::ensure()
{
    if (QCoreApplication::instance()) return;
    // Without a display and without this, Qt aborts at start-up.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "velmora";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // intentionally never deleted
}

void OffscreenApplication::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Outside exec() deleteLater() is not honoured by processEvents() alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace platform
