/*
 * Checks that an address is http or https with a host, then appends it to a log file or passes it
 * to the desktop.
 */
#include "platform/qt/DesktopBrowser.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

QUrl parse(const std::string& url)
{
    // Strict mode makes a malformed address invalid instead of letting Qt repair it.
    return QUrl(QString::fromStdString(url), QUrl::StrictMode);
}

bool appendLine(const char* file, const QUrl& url)
{
    std::ofstream out(file, std::ios::app);
    out << url.toString(QUrl::FullyEncoded).toStdString() << '\n';
    return static_cast<bool>(out);
}

}  // namespace

bool DesktopBrowser::isWebAddress(const std::string& url)
{
    const QUrl parsed = parse(url);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

bool DesktopBrowser::open(const std::string& url)
{
    if (!isWebAddress(url)) return false;
    // A variable that is set but empty counts as unset.
    if (const char* log = std::getenv("VELMORA_BROWSER_LOG"); log && *log) return appendLine(log, parse(url));
    return QDesktopServices::openUrl(parse(url));
}

}  // namespace platform
