#pragma once

namespace platform {

// The Qt application of a process that shows no window: created on first use and kept for
// the life of the process (Qt's application object is one per process and must outlive every
// Qt object; the installed services are static).
class OffscreenApplication {
public:
    // Creates it when none exists, with QT_QPA_PLATFORM=offscreen unless that is set already.
    static void ensure();
    // Delivers what is queued: network events, finished background work, deferred deletes.
    static void processEvents();
};

}  // namespace platform
