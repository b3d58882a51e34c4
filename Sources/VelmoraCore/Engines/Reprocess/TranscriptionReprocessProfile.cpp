/*
 * Reads and writes a re-run profile as a flat JSON object and tells whether its settings ask for
 * speech-aware work. Reading is strict: one helper accepts only strings, and a second hands the
 * string to the parser of the wanted enum. The language is the one optional key, so it is handled
 * apart from the others.
 */
#include "TranscriptionReprocessProfile.h"

namespace velmora {

namespace {

const QString idKey = QStringLiteral("id");
const QString displayNameKey = QStringLiteral("displayName");
const QString languageOverrideKey = QStringLiteral("languageOverride");
const QString audioChannelSelectionKey = QStringLiteral("audioChannelSelection");
const QString segmentationPolicyKey = QStringLiteral("segmentationPolicy");
const QString decoderContextPolicyKey = QStringLiteral("decoderContextPolicy");
const QString backendPolicyKey = QStringLiteral("backendPolicy");

// A missing key gives an undefined value, which is not a string, so missing, null and wrongly
// typed values all fail alike. An empty string is accepted.
std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    const auto value = object.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// Enum is deduced from the parser passed in, so the parser alone decides the result type. It has
// to be a plain function, as deduction does not work through a lambda.
template <typename Enum>
std::optional<Enum> requiredRawValue(const QJsonObject& object, const QString& key,
                                     std::optional<Enum> (*fromRawValue)(const QString&)) {
    const auto raw = requiredString(object, key);
    return raw ? fromRawValue(*raw) : std::nullopt;
}

} // namespace

bool TranscriptionReprocessProfile::prefersSpeechAwareHighThroughput() const {
    // Either setting is enough; the default pair, current and backendDefault, gives false.
    return segmentationPolicy == TranscriptionSegmentationPolicy::speechAwareVAD ||
           decoderContextPolicy == TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions;
}

QJsonObject TranscriptionReprocessProfile::toJson() const {
    QJsonObject object{
        {idKey, id},
        {displayNameKey, displayName},
        {audioChannelSelectionKey, toRawValue(audioChannelSelection)},
        {segmentationPolicyKey, toRawValue(segmentationPolicy)},
        {decoderContextPolicyKey, toRawValue(decoderContextPolicy)},
        {backendPolicyKey, toRawValue(backendPolicy)},
    };
    // The key is left out instead of written as null; fromJson reads both forms as no language.
    if (languageOverride) {
        object.insert(languageOverrideKey, *languageOverride);
    }
    return object;
}

std::optional<TranscriptionReprocessProfile>
TranscriptionReprocessProfile::fromJson(const QJsonObject& object) {
    const auto decodedID = requiredString(object, idKey);
    const auto decodedDisplayName = requiredString(object, displayNameKey);
    const auto channel = requiredRawValue(object, audioChannelSelectionKey,
                                          transcriptionAudioChannelSelectionFromRawValue);
    const auto segmentation = requiredRawValue(object, segmentationPolicyKey,
                                               transcriptionSegmentationPolicyFromRawValue);
    const auto decoderContext = requiredRawValue(object, decoderContextPolicyKey,
                                                 transcriptionDecoderContextPolicyFromRawValue);
    const auto backend =
        requiredRawValue(object, backendPolicyKey, transcriptionReprocessBackendPolicyFromRawValue);
    // This check must come before the dereferences at the end, since reading an empty optional is
    // undefined behaviour.
    if (!decodedID || !decodedDisplayName || !channel || !segmentation || !decoderContext ||
        !backend) {
        return std::nullopt;
    }

    std::optional<QString> decodedLanguage;
    const auto languageValue = object.value(languageOverrideKey);
    // A string is taken unchanged, without lower-casing. A missing or null value means no
    // language, while any other type, such as the number 5, fails the read instead of silently
    // dropping the override.
    if (languageValue.isString()) {
        decodedLanguage = languageValue.toString();
    } else if (!languageValue.isUndefined() && !languageValue.isNull()) {
        return std::nullopt;
    }

    // The order must match the field declarations; the id and the display name share a type, so
    // the compiler would not catch a swap.
    return TranscriptionReprocessProfile{*decodedID, *decodedDisplayName, decodedLanguage,
                                         *channel,   *segmentation,       *decoderContext,
                                         *backend};
}

} // namespace velmora
