#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

// The kind of content a cloud provider receives, as acknowledged by the user
// (CloudProviderConsent::ContentType).
enum class CloudProviderConsentContentType {
    transcriptionAudio,
    aiText,
};

inline constexpr std::array allCloudProviderConsentContentTypes{
    CloudProviderConsentContentType::transcriptionAudio,
    CloudProviderConsentContentType::aiText,
};

QString toRawValue(CloudProviderConsentContentType contentType);
std::optional<CloudProviderConsentContentType>
cloudProviderConsentContentTypeFromRawValue(const QString& rawValue);

// The data categories named when a caller names none.
QStringList defaultDataCategories(CloudProviderConsentContentType contentType);
// What the provider does with the content: "cloud transcription" or
// "cloud AI processing".
QString processingPurpose(CloudProviderConsentContentType contentType);

} // namespace velmora
