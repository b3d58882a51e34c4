/*
 * Gives each content type its fixed texts: a raw value with a lookup back from it, the data
 * categories named by default, and the purpose phrase that CloudProviderConsentError puts into its
 * message.
 */
#include "CloudProviderConsentContentType.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(CloudProviderConsentContentType contentType) {
    switch (contentType) {
    // Raw values form the second half of the stored acknowledgement keys, so if a text changed,
    // earlier acknowledgements would no longer be found.
    case CloudProviderConsentContentType::transcriptionAudio:
        return QStringLiteral("transcription_audio");
    case CloudProviderConsentContentType::aiText:
        return QStringLiteral("ai_text");
    }
    // Q_UNREACHABLE makes a value outside the enum undefined behaviour in release builds, so such
    // a value must not be cast in from an integer.
    Q_UNREACHABLE();
    return {};
}

std::optional<CloudProviderConsentContentType>
cloudProviderConsentContentTypeFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allCloudProviderConsentContentTypes, rawValue);
}

QStringList defaultDataCategories(CloudProviderConsentContentType contentType) {
    switch (contentType) {
    case CloudProviderConsentContentType::transcriptionAudio:
        return {QStringLiteral("recording audio")};
    case CloudProviderConsentContentType::aiText:
        return {QStringLiteral("transcript text")};
    }
    Q_UNREACHABLE();
    return {};
}

QString processingPurpose(CloudProviderConsentContentType contentType) {
    switch (contentType) {
    case CloudProviderConsentContentType::transcriptionAudio:
        return QStringLiteral("cloud transcription");
    case CloudProviderConsentContentType::aiText:
        return QStringLiteral("cloud AI processing");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
