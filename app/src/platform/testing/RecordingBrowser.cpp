/*
 * Files each address under opened or refused by DesktopBrowser's own check, so the rule has one
 * home.
 */
#include "platform/testing/RecordingBrowser.h"

#include "platform/qt/DesktopBrowser.h"

namespace platform::testing {

bool RecordingBrowser::open(const std::string& url)
{
    const bool ok = DesktopBrowser::isWebAddress(url);
    (ok ? opened_ : refused_).push_back(url);
    return ok;
}

}  // namespace platform::testing
