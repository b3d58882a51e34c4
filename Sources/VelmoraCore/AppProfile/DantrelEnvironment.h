#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// The configuration of the maker's services, fixed when the program is built.
// None of these values is a secret.
namespace velmora::DantrelEnvironment {

// The environment variable that points the program at another instance of
// the maker's service (a staging or a local one).
inline constexpr const char* apiBaseURLVariable = "DANTREL_API_BASE_URL";

// The base address of the maker's HTTPS API (account and hosted
// transcription): DANTREL_API_BASE_URL when set to an accepted address,
// otherwise the one the program was built with.
QUrl apiBaseURL();
// https to any host, or http to this computer only (localhost or a loopback
// address), so tokens never travel unencrypted over a network; no user
// information in the address.
bool isAcceptedAPIBaseURL(const QUrl& url);
// The URL scheme on which the browser sign-in returns.
inline const QString oauthCallbackScheme = QStringLiteral("dantrel");
// The OAuth client identifier of this installed application; empty when the
// build was not given one.
QString googleOAuthClientID();
// The analytics project key; empty, so usage analytics never sends anything.
QString analyticsProjectKey();
// The analytics service's HTTPS ingestion address.
QUrl analyticsHost();

// ["googleOAuthClientID"] when the identifier is blank, otherwise empty.
QStringList releaseConfigurationMissingFields(const QString& googleOAuthClientID);

// Called once at launch: a direct build with missing fields logs a critical
// message naming them. Never stops the application.
void assertReleaseConfiguration(AppDistributionChannel channel);
void assertReleaseConfiguration(AppDistributionChannel channel, const QString& googleOAuthClientID);

} // namespace velmora::DantrelEnvironment
