/*
 * Decides whether a bundle's entries are enough to start an updater. check() takes each entry
 * through trimmedText(), so absent, non-text and blank entries all count as missing, and it
 * returns at the first failure. Only the form of the entries is judged: nothing is fetched and the
 * key is not decoded.
 */
#include "UpdateConfiguration.h"

#include "VelmoraCore/Updates/UpdateBundle.h"

#include <QUrl>

namespace velmora {

std::optional<QString> UpdateConfiguration::trimmedText(const UpdateBundle& bundle,
                                                        QLatin1StringView key) {
    const QJsonValue value = bundle.object(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

UpdateConfiguration UpdateConfiguration::check(const UpdateBundle& bundle) {
    const auto unusable = [](QString warning) {
        return UpdateConfiguration{false, std::move(warning)};
    };
    const std::optional<QString> feed = trimmedText(bundle, UpdateBundle::feedURLKey);
    if (!feed) {
        return unusable(QStringLiteral("Missing %1.").arg(UpdateBundle::feedURLKey));
    }
    const QUrl feedURL(*feed, QUrl::StrictMode);
    if (!feedURL.isValid() || feedURL.scheme() != QStringLiteral("https")) {
        return unusable(QStringLiteral("%1 must be HTTPS.").arg(UpdateBundle::feedURLKey));
    }
    const std::optional<QString> key = trimmedText(bundle, UpdateBundle::publicEDKeyKey);
    if (!key) {
        return unusable(QStringLiteral("Missing %1.").arg(UpdateBundle::publicEDKeyKey));
    }
    if (*key == UpdateBundle::publicEDKeyPlaceholder) {
        return unusable(QStringLiteral("%1 public key is still the release-blocking placeholder.")
                            .arg(UpdateBundle::frameworkName));
    }
    return UpdateConfiguration{true, std::nullopt};
}

} // namespace velmora
