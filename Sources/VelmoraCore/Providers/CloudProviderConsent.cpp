/*
 * Records which provider may receive which type of content, and stops a request that lacks this
 * consent. Each consent is a version number in the preferences, stored under a key made of
 * provider and content type. The overloads for the two provider enums turn the provider into its
 * raw value and pass it to the string versions, which do the work. Code about to send content
 * calls requireAcknowledgement, which returns quietly or throws CloudProviderConsentError.
 */
#include "CloudProviderConsent.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Support/ListTextSupport.h"

#include <utility>

namespace velmora {

CloudProviderConsent::CloudProviderConsent(AppPreferences preferences)
    : preferences_(std::move(preferences)) {}

QString CloudProviderConsent::acknowledgementKey(const QString& providerID,
                                                 ContentType contentType) {
    // The "::" separates the two parts, so the same provider holds one consent per content type.
    // Changing this form makes stored consents unfindable.
    return providerID + QStringLiteral("::") + toRawValue(contentType);
}

bool CloudProviderConsent::hasAcknowledged(const QString& providerID, ContentType contentType,
                                           qint64 version) const {
    // A missing entry reads as 0, so any version from 1 up counts as not acknowledged.
    const qint64 stored = preferences_.cloudProviderConsentAcknowledgements().value(
        acknowledgementKey(providerID, contentType), 0);
    // A stored 2 satisfies requests for versions 1 and 2 but not 3, so raising the required
    // version asks the user again.
    return stored >= version;
}

void CloudProviderConsent::acknowledge(const QString& providerID, ContentType contentType,
                                       qint64 version) const {
    const QString key = acknowledgementKey(providerID, contentType);
    preferences_.updateCloudProviderConsentAcknowledgements(
        [&](AppPreferences::IntegerMap& acknowledgements) {
            // Replaces the earlier version without comparing, so acknowledging 1 after 2 leaves 1
            // stored.
            acknowledgements.insert(key, version);
        });
}

void CloudProviderConsent::acknowledge(CloudProvider provider, ContentType contentType,
                                       qint64 version) const {
    acknowledge(toRawValue(provider), contentType, version);
}

void CloudProviderConsent::acknowledge(AIProvider provider, ContentType contentType,
                                       qint64 version) const {
    // Nothing is stored for the local provider, matching requireAcknowledgement, which lets it
    // pass without a record. The string overload makes no such exception.
    if (provider != AIProvider::ollama) {
        acknowledge(toRawValue(provider), contentType, version);
    }
}

void CloudProviderConsent::revoke(const QString& providerID, ContentType contentType) const {
    const QString key = acknowledgementKey(providerID, contentType);
    // Removes the entry for this content type only; afterwards hasAcknowledged reads 0 for it.
    preferences_.updateCloudProviderConsentAcknowledgements(
        [&](AppPreferences::IntegerMap& acknowledgements) { acknowledgements.remove(key); });
}

void CloudProviderConsent::revoke(CloudProvider provider, ContentType contentType) const {
    revoke(toRawValue(provider), contentType);
}

void CloudProviderConsent::revoke(AIProvider provider, ContentType contentType) const {
    revoke(toRawValue(provider), contentType);
}

void CloudProviderConsent::requireAcknowledgement(const QString& providerID,
                                                  const QString& providerName,
                                                  ContentType contentType,
                                                  const QStringList& dataCategories,
                                                  qint64 version) const {
    if (hasAcknowledged(providerID, contentType, version)) {
        return;
    }
    // The error carries the provider name, content type and cleaned categories, so whoever catches
    // it can say what would be sent without working them out again.
    throw CloudProviderConsentError(
        providerName, contentType,
        normalizedCategories(dataCategories, defaultDataCategories(contentType)));
}

void CloudProviderConsent::requireAcknowledgement(CloudProvider provider, ContentType contentType,
                                                  const QStringList& dataCategories,
                                                  qint64 version) const {
    const QString rawValue = toRawValue(provider);
    // The raw value serves both as the identifier in the key and as the name carried by the error.
    requireAcknowledgement(rawValue, rawValue, contentType, dataCategories, version);
}

void CloudProviderConsent::requireAcknowledgement(AIProvider provider, ContentType contentType,
                                                  const QStringList& dataCategories,
                                                  qint64 version) const {
    // The local provider needs no consent, so this returns before the preferences are read.
    if (provider == AIProvider::ollama) {
        return;
    }
    const QString rawValue = toRawValue(provider);
    requireAcknowledgement(rawValue, rawValue, contentType, dataCategories, version);
}

QString CloudProviderConsent::disclosureText(const QString& providerName, ContentType contentType,
                                             const QStringList& dataCategories) {
    QString categories = ListTextSupport::joined(
        normalizedCategories(dataCategories, defaultDataCategories(contentType)));
    // Indexing the first character of an empty string is invalid, hence the check. Only that
    // character is raised, since the categories open the sentence.
    if (!categories.isEmpty()) {
        categories[0] = categories.at(0).toUpper();
    }
    return categories + QStringLiteral(" may be sent from this computer to ") + providerName +
           QStringLiteral(" for ") + processingPurpose(contentType) +
           QStringLiteral(". Requests use your provider key, and ") + AppBranding::displayName +
           QStringLiteral(" does not receive this content.");
}

// Trims each category and drops blanks and repeats, keeping the order of first appearance. For
// example, " audio ", "", "audio" and "Audio" become "audio" and "Audio", because the comparison
// respects case. If nothing remains, the fallback is returned as it stands, without being trimmed
// or checked for repeats.
QStringList CloudProviderConsent::normalizedCategories(const QStringList& categories,
                                                       const QStringList& fallback) {
    QStringList normalized;
    for (const QString& category : categories) {
        const QString trimmed = category.trimmed();
        if (!trimmed.isEmpty() && !normalized.contains(trimmed)) {
            normalized.append(trimmed);
        }
    }
    return normalized.isEmpty() ? fallback : normalized;
}

} // namespace velmora
