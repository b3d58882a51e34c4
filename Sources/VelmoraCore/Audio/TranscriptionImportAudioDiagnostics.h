#pragma once

#include "AudioChannelActivity.h"
#include "TranscriptionImportAudioWarning.h"

#include <QList>

namespace velmora {

// The measurements of one imported file and the warnings derived from them.
// A default-constructed value (every number 0, both lists empty) stands for a
// file that could not be inspected.
struct TranscriptionImportAudioDiagnostics {
    // File length in seconds.
    double durationSeconds = 0.0;
    // Channels of the source.
    qint64 channelCount = 0;
    // Hz.
    double sampleRate = 0.0;
    // In the order they were raised, without duplicates.
    QList<TranscriptionImportAudioWarning> warnings;
    // One per channel.
    QList<AudioChannelActivity> channelDiagnostics;
    // Silent frames / scanned frames.
    double silenceRatio = 0.0;
    // Clipped frames / scanned frames.
    double clippingRatio = 0.0;

    bool operator==(const TranscriptionImportAudioDiagnostics&) const = default;
};

} // namespace velmora
