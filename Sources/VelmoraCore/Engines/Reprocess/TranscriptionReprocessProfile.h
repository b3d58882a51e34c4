#pragma once

#include "VelmoraCore/Audio/Files/TranscriptionAudioChannelSelection.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessBackendPolicy.h"
#include "VelmoraCore/Engines/TranscriptionDecoderContextPolicy.h"
#include "VelmoraCore/Engines/TranscriptionSegmentationPolicy.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// The settings of one local re-transcription of a recording that came out
// badly.
struct TranscriptionReprocessProfile {
    // Stable identifier, also the identity of the recommendation carrying it.
    QString id;
    // Short label for the user.
    QString displayName;
    // Lower-case language code the re-run forces (e.g. "en"), or none.
    std::optional<QString> languageOverride;
    TranscriptionAudioChannelSelection audioChannelSelection =
        TranscriptionAudioChannelSelection::standardMonoMix;
    TranscriptionSegmentationPolicy segmentationPolicy = TranscriptionSegmentationPolicy::current;
    TranscriptionDecoderContextPolicy decoderContextPolicy =
        TranscriptionDecoderContextPolicy::backendDefault;
    TranscriptionReprocessBackendPolicy backendPolicy =
        TranscriptionReprocessBackendPolicy::localOnly;

    bool operator==(const TranscriptionReprocessProfile&) const = default;

    // True when the re-run cuts at speech regions or resets the decoder
    // context between them; file transcription then takes its high-throughput
    // batch path.
    bool prefersSpeechAwareHighThroughput() const;

    // {"id", "displayName", "languageOverride" (left out when absent),
    // "audioChannelSelection", "segmentationPolicy", "decoderContextPolicy",
    // "backendPolicy"}, the policies as raw values.
    QJsonObject toJson() const;
    // "languageOverride" may be missing or null; every other key is required
    // and an unknown raw value makes the read fail.
    static std::optional<TranscriptionReprocessProfile> fromJson(const QJsonObject& object);
};

} // namespace velmora
