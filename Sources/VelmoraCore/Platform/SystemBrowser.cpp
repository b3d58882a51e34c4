/*
 * Passes the URL to Qt's desktop services and returns their result.
 */
#include "SystemBrowser.h"

#include <QDesktopServices>

namespace velmora::SystemBrowser {

bool open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace velmora::SystemBrowser
