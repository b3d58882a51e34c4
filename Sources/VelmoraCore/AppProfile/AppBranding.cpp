/*
 * Builds the product's web addresses and its expected install path. The page addresses all derive
 * from websiteURL, and each address is built once, on first use, then returned as a copy.
 */
#include "AppBranding.h"

#ifndef DANTREL_WEBSITE_URL
// A build can define its own value, which must be a string literal because QStringLiteral accepts
// nothing else.
#define DANTREL_WEBSITE_URL "https://dantrel.com"
#endif

namespace velmora::AppBranding {

namespace {

QUrl websitePage(const QString& path, const QString& fragment = {}) {
    QUrl url = websiteURL();
    // Replaces the whole path, so any path in the configured root is lost.
    url.setPath(path);
    if (!fragment.isEmpty()) {
        url.setFragment(fragment);
    }
    return url;
}

} // namespace

QUrl websiteURL() {
    static const QUrl url(QStringLiteral(DANTREL_WEBSITE_URL));
    return url;
}

QUrl supportURL() {
    static const QUrl url = websitePage(QStringLiteral("/support"));
    return url;
}

QUrl pasteTroubleshootingURL() {
    static const QUrl url =
        websitePage(QStringLiteral("/support"), QStringLiteral("paste-reliability"));
    return url;
}

QString installedApplicationsBundlePath() {
    // Lower-cased to match the program's file name: "Dantrel" gives "/usr/bin/dantrel".
    return QStringLiteral("/usr/bin/") + displayName.toLower();
}

} // namespace velmora::AppBranding
