/*
 * Supplies the service settings from compile definitions, with the defaults below for a build that
 * gives none. Only the API address can be replaced at run time: apiBaseURL() passes the
 * environment's value through isAcceptedAPIBaseURL() and falls back to the built address when it
 * is refused.
 */
#include "DantrelEnvironment.h"

#include <QHostAddress>
#include <QLoggingCategory>

// Build settings, given as compile definitions by a release build.
#ifndef DANTREL_API_BASE_URL
#define DANTREL_API_BASE_URL "https://api.dantrel.com"
#endif
#ifndef DANTREL_GOOGLE_OAUTH_CLIENT_ID
#define DANTREL_GOOGLE_OAUTH_CLIENT_ID ""
#endif
#ifndef DANTREL_ANALYTICS_PROJECT_KEY
#define DANTREL_ANALYTICS_PROJECT_KEY ""
#endif
#ifndef DANTREL_ANALYTICS_HOST
#define DANTREL_ANALYTICS_HOST "https://analytics.dantrel.com"
#endif

namespace velmora::DantrelEnvironment {

namespace {
Q_LOGGING_CATEGORY(environmentLog, "com.dantrel.DantrelEnvironment")
} // namespace

QUrl apiBaseURL() {
    // The built address is parsed once, whereas the variable is read on every call, so a change to
    // it applies from the next call.
    static const QUrl built(QStringLiteral(DANTREL_API_BASE_URL));
    const QString overridden = qEnvironmentVariable(apiBaseURLVariable);
    if (overridden.isEmpty()) {
        return built;
    }
    // Strict parsing leaves a malformed address invalid instead of repairing it, so the check
    // below refuses it.
    const QUrl url(overridden, QUrl::StrictMode);
    if (!isAcceptedAPIBaseURL(url)) {
        qCWarning(environmentLog, "Ignoring %s: not https, nor http to this computer",
                  apiBaseURLVariable);
        return built;
    }
    return url;
}

bool isAcceptedAPIBaseURL(const QUrl& url) {
    // The host test also catches a forgotten scheme: "localhost:8080" parses as scheme "localhost"
    // with no host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    if (url.scheme() != QLatin1String("http")) {
        return false;
    }
    // A host name that is not a numeric address leaves this null, which is not loopback, so
    // "localhost" needs its own comparison.
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || address.isLoopback();
}

QString googleOAuthClientID() {
    return QStringLiteral(DANTREL_GOOGLE_OAUTH_CLIENT_ID);
}

QString analyticsProjectKey() {
    return QStringLiteral(DANTREL_ANALYTICS_PROJECT_KEY);
}

QUrl analyticsHost() {
    static const QUrl url(QStringLiteral(DANTREL_ANALYTICS_HOST));
    return url;
}

QStringList releaseConfigurationMissingFields(const QString& googleOAuthClientID) {
    if (googleOAuthClientID.trimmed().isEmpty()) {
        return {QStringLiteral("googleOAuthClientID")};
    }
    return {};
}

void assertReleaseConfiguration(AppDistributionChannel channel) {
    assertReleaseConfiguration(channel, googleOAuthClientID());
}

void assertReleaseConfiguration(AppDistributionChannel channel,
                                const QString& googleOAuthClientID) {
    if (channel != AppDistributionChannel::direct) {
        return;
    }
    const QStringList missing = releaseConfigurationMissingFields(googleOAuthClientID);
    if (!missing.isEmpty()) {
        qCCritical(environmentLog).noquote()
            << "Direct release build missing Dantrel configuration:"
            << missing.join(QStringLiteral(", "));
    }
}

} // namespace velmora::DantrelEnvironment
