/*
 * Builds decode settings in two steps: from() reads the stored preferences into a new value, and
 * applying() derives a copy of it for a reprocess profile. Neither changes the store or the object
 * it is called on.
 */
#include "WhisperAdvancedParams.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QVariant>

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;

// A number stored under key (an integer or a double, not a text or a flag)
// as a 32-bit float; the fallback for anything else.
float storedFloat(const UserDefaultsStore& defaults, QLatin1StringView key, float fallback) {
    const QVariant value = defaults.object(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
        return static_cast<float>(value.toDouble());
    default:
        return fallback;
    }
}

// Saturates instead of wrapping: a stored 3000000000 becomes 2147483647, where a bare cast would
// give a negative beam size, which means greedy.
std::int32_t clampedToInt32(qint64 value) {
    return static_cast<std::int32_t>(std::clamp<qint64>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

WhisperAdvancedParams WhisperAdvancedParams::from(const UserDefaultsStore& defaults,
                                                  bool noContext) {
    const QString targetLanguage =
        defaults.string(Keys::translationTargetLanguage).value_or(QStringLiteral("en"));
    // Another target language leaves translation off even when it is enabled; targetLanguage still
    // keeps the stored spelling, such as "EN".
    const bool translate = defaults.boolean(Keys::translationEnabled) &&
                           targetLanguage.toLower() == QLatin1String("en");
    return WhisperAdvancedParams{
        .temperature = storedFloat(defaults, Keys::whisperTemperature, 0.0F),
        .beamSize = clampedToInt32(defaults.integer(Keys::whisperBeamSize)),
        .entropyThreshold = storedFloat(defaults, Keys::whisperEntropyThreshold, 2.4F),
        .temperatureIncrement = 0.2F,
        .logprobThreshold = -1.0F,
        .noSpeechThreshold = 0.6F,
        .suppressNonSpeechTokens = true,
        .translate = translate,
        .targetLanguage = targetLanguage,
        .noContext = noContext,
        .initialPrompt = std::nullopt,
    };
}


WhisperAdvancedParams WhisperAdvancedParams::applying(
    const std::optional<TranscriptionReprocessProfile>& reprocessProfile) const {
    WhisperAdvancedParams copy = *this;
    // The flag is only ever switched on here, so a noContext that is already true survives any
    // profile.
    if (reprocessProfile && reprocessProfile->decoderContextPolicy ==
                                TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions) {
        copy.noContext = true;
    }
    return copy;
}

} // namespace velmora
