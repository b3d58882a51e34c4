#pragma once

#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/CloudProviderConsentContentType.h"
#include "VelmoraCore/Providers/CloudProviderConsentError.h"

#include <QString>
#include <QStringList>

namespace velmora {

enum class AIProvider;
enum class CloudProvider;

// The user's acknowledgements that a kind of content may go to a cloud
// provider, kept per provider and content type in the preferences' JSON map
// "cloudProviderConsentAcknowledgements" under "<provider id>::<content type
// raw value>" with the acknowledged disclosure version. Every check reads the
// store afresh, so an acknowledgement takes effect on the next request. The
// local language-model server is never gated.
//
// Checks may run on any thread; acknowledge and revoke are read-modify-write
// sequences on one map and run on the main thread.
class CloudProviderConsent {
public:
    using ContentType = CloudProviderConsentContentType;

    // The disclosure version every caller acknowledges and checks.
    static constexpr qint64 currentVersion = 1;
    // The hosted service's provider identifier and name.
    static inline const QString dantrelCloudProviderID = QStringLiteral("DantrelCloud");
    static inline const QString dantrelCloudProviderName = QStringLiteral("Dantrel Cloud");

    explicit CloudProviderConsent(AppPreferences preferences);

    const AppPreferences& preferences() const { return preferences_; }

    // True when the stored version (0 when none is stored) is at least
    // version.
    bool hasAcknowledged(const QString& providerID, ContentType contentType,
                         qint64 version = currentVersion) const;

    void acknowledge(const QString& providerID, ContentType contentType,
                     qint64 version = currentVersion) const;
    void acknowledge(CloudProvider provider, ContentType contentType,
                     qint64 version = currentVersion) const;
    // Does nothing for the local server.
    void acknowledge(AIProvider provider, ContentType contentType,
                     qint64 version = currentVersion) const;

    // Removes the acknowledgement; the last one removed removes the settings
    // key. The language-model form removes it for every provider, the local
    // server included.
    void revoke(const QString& providerID, ContentType contentType) const;
    void revoke(CloudProvider provider, ContentType contentType) const;
    void revoke(AIProvider provider, ContentType contentType) const;

    // Returns when hasAcknowledged; otherwise throws CloudProviderConsentError
    // with providerName, the content type and the normalised categories. The
    // provider forms use the raw value as both identifier and name; the local
    // server always passes.
    void requireAcknowledgement(const QString& providerID, const QString& providerName,
                                ContentType contentType, const QStringList& dataCategories = {},
                                qint64 version = currentVersion) const;
    void requireAcknowledgement(CloudProvider provider, ContentType contentType,
                                const QStringList& dataCategories = {},
                                qint64 version = currentVersion) const;
    void requireAcknowledgement(AIProvider provider, ContentType contentType,
                                const QStringList& dataCategories = {},
                                qint64 version = currentVersion) const;

    // The text shown under a consent switch, for example "Recording audio may
    // be sent from this computer to Deepgram for cloud transcription. Requests
    // use your provider key, and Dantrel does not receive this content."
    static QString disclosureText(const QString& providerName, ContentType contentType,
                                  const QStringList& dataCategories = {});

    // Each category trimmed, empty ones and repeats dropped (the first
    // occurrence keeps its place); fallback when nothing is left.
    static QStringList normalizedCategories(const QStringList& categories,
                                            const QStringList& fallback);

    // "<provider id>::<content type raw value>".
    static QString acknowledgementKey(const QString& providerID, ContentType contentType);

private:
    AppPreferences preferences_;
};

} // namespace velmora
