#pragma once

#include "VelmoraCore/Engines/SpeakerSegment.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"

#include <QList>
#include <QString>

#include <span>
#include <vector>

namespace velmora {

// Labels the timed segments of a finished transcript with at most two
// speakers, without a model: each segment's loudness (RMS) and zero-crossing
// rate are split into two groups by k-means, and neighbouring segments of
// one speaker are merged. Pure computation; safe from any thread.
struct SpeakerDiarizer {
    struct Feature {
        float energy = 0.0f;
        float zeroCrossRate = 0.0f;
    };

    int sampleRate = 16000;
    // Kept for configuration; the segments come from the transcript, and
    // the clustering always uses two groups.
    int windowSizeMs = 500;
    int maxSpeakers = 4;

    // samples: mono at sampleRate. Segment times that are negative, not
    // finite or past the audio give a clamped or empty range.
    QList<SpeakerSegment> diarize(std::span<const float> samples, const QString& transcriptionText,
                                  const QList<TranscriptionSegment>& segmentTimestamps) const;
    // "Speaker N: text" per segment, text trimmed, joined by line feeds.
    static QString formatDiarizedText(const QList<SpeakerSegment>& segments);

    // The steps, exposed for tests.
    static float computeZeroCrossingRate(std::span<const float> samples);
    static float variance(std::span<const float> values);
    // One speaker number (1 or 2) per feature; [1] for fewer than two.
    static std::vector<int> clusterSpeakers(const std::vector<Feature>& features);
    static QList<SpeakerSegment> mergeConsecutiveSpeakers(const QList<SpeakerSegment>& segments);

private:
    Feature featureOf(std::span<const float> samples, double startSeconds, double endSeconds) const;
};

} // namespace velmora
