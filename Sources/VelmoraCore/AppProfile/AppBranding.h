#pragma once

#include <QString>
#include <QUrl>

namespace velmora::AppBranding {

// The product's names and identifiers.
inline const QString displayName = QStringLiteral("Dantrel");
inline const QString appStoreDisplayName = QStringLiteral("Dantrel");
inline const QString directDisplayName = QStringLiteral("Dantrel");
inline const QString directEditionDisplayName = QStringLiteral("Dantrel Direct");
inline const QString bundleIdentifier = QStringLiteral("com.dantrel.direct");
inline const QString directBundleIdentifier = bundleIdentifier;
inline const QString appStoreBundleIdentifier = QStringLiteral("com.dantrel.app");
// The id the desktop knows the program by (its desktop file's name), which
// the desktop portal asks a program outside a sandbox to register.
inline const QString desktopApplicationId = QStringLiteral("com.dantrel.Dantrel");

// The product website's root, fixed when the program is built.
QUrl websiteURL();
// The website's "/support" page.
QUrl supportURL();
// The support page's "paste-reliability" section.
QUrl pasteTroubleshootingURL();

// Where an installed copy of the program is expected to live.
QString installedApplicationsBundlePath();

} // namespace velmora::AppBranding
