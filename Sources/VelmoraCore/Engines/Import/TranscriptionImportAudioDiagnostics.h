#pragma once

#include "VelmoraCore/Audio/Capture/AudioChannelActivity.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioWarning.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace velmora {

// The measurements of one imported file and the warnings derived from them.
// Travels with file-transcription output and is stored with meeting
// transcripts in its JSON form.
struct TranscriptionImportAudioDiagnostics {
    // File length in seconds (frames / sample rate; 0 when the rate is not
    // positive).
    double durationSeconds = 0.0;
    // Channels of the source.
    qint64 channelCount = 0;
    // Hz.
    double sampleRate = 0.0;
    // In the order they were raised, without duplicates.
    QList<TranscriptionImportAudioWarning> warnings{};
    // One per channel, numbered from 1.
    QList<AudioChannelActivity> channelDiagnostics{};
    // Silent frames / scanned frames.
    double silenceRatio = 0.0;
    // Clipped frames / scanned frames.
    double clippingRatio = 0.0;

    bool operator==(const TranscriptionImportAudioDiagnostics&) const = default;

    // Every number 0, both lists empty: the value of a file that could not be
    // inspected.
    static TranscriptionImportAudioDiagnostics unknown() { return {}; }

    // A copy whose warnings are these followed by each given warning not yet
    // among them, in the given order (a warning given twice is added once).
    TranscriptionImportAudioDiagnostics
    addingWarnings(const QList<TranscriptionImportAudioWarning>& added) const;

    // {"durationSeconds", "channelCount", "sampleRate", "warnings" (raw
    // values), "channelDiagnostics" (activity objects), "silenceRatio",
    // "clippingRatio"}.
    QJsonObject toJson() const;
    // Every key is required; a value of the wrong type, an unknown warning or
    // a malformed channel makes the whole read fail.
    static std::optional<TranscriptionImportAudioDiagnostics> fromJson(const QJsonObject& object);
};

} // namespace velmora
