/*
 * Labels transcribed segments with one of two speakers, judging by loudness and by how often the
 * signal changes sign. Each segment is reduced to a pair of numbers, the pairs are grouped by
 * k-means clustering, and neighbouring segments with the same label are joined. Order is kept
 * throughout, so a label is matched to its segment by index. The result can then be turned into
 * plain text with one line per speaker turn.
 */
#include "SpeakerDiarizer.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace velmora {
namespace {

constexpr int clusterCount = 2;
// The number of passes is fixed, with no test for convergence, which bounds the work for long
// transcripts.
constexpr int clusteringPasses = 10;
// Zero-crossing rates are a hundred times smaller than loudness differences
// that matter; this weight (on the squared difference) evens them out.
constexpr float zeroCrossRateWeight = 1000.0f;

// Needs at least one value, or it divides zero by zero; its callers return early for short input.
float mean(std::span<const float> values) {
    float sum = 0.0f;
    for (const float value : values) {
        sum += value;
    }
    return sum / static_cast<float>(values.size());
}

// Stays squared, as it is only compared with other distances. An energy gap of 0.1 adds 0.01,
// while a rate gap of 0.01 adds 1000 × 0.0001 = 0.1.
float distance(const SpeakerDiarizer::Feature& feature, const SpeakerDiarizer::Feature& centroid) {
    const float energy = feature.energy - centroid.energy;
    const float rate = feature.zeroCrossRate - centroid.zeroCrossRate;
    return energy * energy + zeroCrossRateWeight * rate * rate;
}

} // namespace

QList<SpeakerSegment>
SpeakerDiarizer::diarize(std::span<const float> samples, const QString& transcriptionText,
                         const QList<TranscriptionSegment>& segmentTimestamps) const {
    // Without timestamps there is nothing to compare, so the whole recording goes to speaker 1.
    if (segmentTimestamps.isEmpty()) {
        return {SpeakerSegment{
            .speaker = 1,
            .startTime = 0.0,
            .endTime = static_cast<double>(samples.size()) / sampleRate,
            .text = transcriptionText,
        }};
    }
    std::vector<Feature> features;
    features.reserve(static_cast<std::size_t>(segmentTimestamps.size()));
    for (const TranscriptionSegment& segment : segmentTimestamps) {
        // A segment with no usable samples still adds a zero feature, which keeps features and
        // segments aligned by index.
        features.push_back(featureOf(samples, segment.start, segment.end));
    }
    const std::vector<int> speakers = clusterSpeakers(features);
    QList<SpeakerSegment> labelled;
    labelled.reserve(segmentTimestamps.size());
    for (qsizetype index = 0; index < segmentTimestamps.size(); ++index) {
        const TranscriptionSegment& segment = segmentTimestamps[index];
        labelled.append(SpeakerSegment{
            .speaker = speakers[static_cast<std::size_t>(index)],
            .startTime = segment.start,
            .endTime = segment.end,
            .text = segment.text,
        });
    }
    return mergeConsecutiveSpeakers(labelled);
}

SpeakerDiarizer::Feature SpeakerDiarizer::featureOf(std::span<const float> samples,
                                                    double startSeconds, double endSeconds) const {
    const double first = startSeconds * sampleRate;
    const double last = endSeconds * sampleRate;
    // A non-finite time has no sample range; converting it to an index
    // would be undefined.
    if (!std::isfinite(first) || !std::isfinite(last)) {
        return {};
    }
    const auto count = static_cast<double>(samples.size());
    // Clamping comes before the cast, because converting a negative or too large double to an
    // unsigned index is undefined. With 100 samples, a range of 90 to 120 becomes 90 to 100.
    const double startIndex = std::clamp(std::trunc(first), 0.0, count);
    const double endIndex = std::clamp(std::trunc(last), 0.0, count);
    // An empty or reversed range ends here, before the division by its size below.
    if (endIndex <= startIndex) {
        return {};
    }
    const std::span<const float> range =
        samples.subspan(static_cast<std::size_t>(startIndex),
                        static_cast<std::size_t>(endIndex) - static_cast<std::size_t>(startIndex));
    float sumOfSquares = 0.0f;
    for (const float sample : range) {
        sumOfSquares += sample * sample;
    }
    // Energy is the root mean square: samples 0.5 and -0.5 give the square root of 0.5 / 2, which
    // is 0.5.
    return Feature{
        .energy = std::sqrt(sumOfSquares / static_cast<float>(range.size())),
        .zeroCrossRate = computeZeroCrossingRate(range),
    };
}

// Divides by the number of samples, not of pairs: 1, -1, 1, -1 has three crossings and a rate of
// 0.75. Zero counts as positive, so going from 0 to 1 is no crossing.
float SpeakerDiarizer::computeZeroCrossingRate(std::span<const float> samples) {
    if (samples.size() < 2) {
        return 0.0f;
    }
    std::size_t crossings = 0;
    for (std::size_t index = 1; index < samples.size(); ++index) {
        const bool isNegative = samples[index] < 0.0f;
        const bool wasNegative = samples[index - 1] < 0.0f;
        if (isNegative != wasNegative) {
            ++crossings;
        }
    }
    return static_cast<float>(crossings) / static_cast<float>(samples.size());
}

// Divides by the full count: 1 and 3 have the mean 2 and the variance (1 + 1) / 2 = 1.
float SpeakerDiarizer::variance(std::span<const float> values) {
    if (values.size() < 2) {
        return 0.0f;
    }
    const float average = mean(values);
    float sumOfSquares = 0.0f;
    for (const float value : values) {
        const float deviation = value - average;
        sumOfSquares += deviation * deviation;
    }
    return sumOfSquares / static_cast<float>(values.size());
}

std::vector<int> SpeakerDiarizer::clusterSpeakers(const std::vector<Feature>& features) {
    // One segment is speaker 1. Empty input also gets one label, but diarize() returns before
    // passing any.
    if (features.size() < 2) {
        return {1};
    }
    std::vector<float> energies;
    std::vector<float> rates;
    for (const Feature& feature : features) {
        energies.push_back(feature.energy);
        rates.push_back(feature.zeroCrossRate);
    }
    // Both features must vary little for a single speaker to be assumed. Energies 0.1 and 0.9 have
    // the mean 0.5 and the variance 0.16, above the limit of 0.05, so clustering goes ahead
    // whatever the rates are.
    if (variance(energies) < 0.1f * mean(energies) && variance(rates) < 0.01f) {
        return std::vector<int>(features.size(), 1);
    }

    // Starting from the first and the middle segment, not random ones, gives the same labels for
    // the same input. With at least two features the indexes differ: 0 and 1 for two, 0 and 2 for
    // five.
    std::array<Feature, clusterCount> centroids = {features[0], features[features.size() / 2]};
    std::vector<int> labels(features.size(), 0);
    for (int pass = 0; pass < clusteringPasses; ++pass) {
        for (std::size_t index = 0; index < features.size(); ++index) {
            float best = std::numeric_limits<float>::infinity();
            for (int cluster = 0; cluster < clusterCount; ++cluster) {
                const float candidate = distance(features[index], centroids[cluster]);
                // Strictly smaller: a tie stays with the first cluster, and a
                // distance that is not a number never wins.
                if (candidate < best) {
                    best = candidate;
                    labels[index] = cluster;
                }
            }
        }
        // Centroids move only after every segment has its label, so one pass measures all segments
        // against the same two points.
        for (int cluster = 0; cluster < clusterCount; ++cluster) {
            float energySum = 0.0f;
            float rateSum = 0.0f;
            int members = 0;
            for (std::size_t index = 0; index < features.size(); ++index) {
                if (labels[index] == cluster) {
                    energySum += features[index].energy;
                    rateSum += features[index].zeroCrossRate;
                    ++members;
                }
            }
            // A cluster that lost all its members keeps its old centroid; averaging over zero
            // members would give values that are not numbers.
            if (members > 0) {
                centroids[cluster] = Feature{
                    .energy = energySum / static_cast<float>(members),
                    .zeroCrossRate = rateSum / static_cast<float>(members),
                };
            }
        }
    }
    std::vector<int> speakers;
    speakers.reserve(labels.size());
    for (const int label : labels) {
        // Labels 0 and 1 become speakers 1 and 2, in line with the speaker 1 of the early returns.
        speakers.push_back(label + 1);
    }
    return speakers;
}

// Only neighbours are joined: speakers 1, 1, 2, 1 become three turns, 1, 2, 1. A joined turn runs
// from its first segment's start to its last one's end, so pauses between them fall inside it.
QList<SpeakerSegment>
SpeakerDiarizer::mergeConsecutiveSpeakers(const QList<SpeakerSegment>& segments) {
    if (segments.isEmpty()) {
        return {};
    }
    QList<SpeakerSegment> merged;
    SpeakerSegment current = segments.front();
    for (qsizetype index = 1; index < segments.size(); ++index) {
        const SpeakerSegment& next = segments[index];
        if (next.speaker == current.speaker) {
            current.text += QLatin1Char(' ') + next.text;
            current.endTime = next.endTime;
        } else {
            merged.append(current);
            current = next;
        }
    }
    // The loop closes a turn only when the speaker changes, so the last turn is still open and is
    // added here.
    merged.append(current);
    return merged;
}

// Trims only the ends of each text: speaker 2 with " hello " gives "Speaker 2: hello". An empty
// list gives an empty string.
QString SpeakerDiarizer::formatDiarizedText(const QList<SpeakerSegment>& segments) {
    QStringList lines;
    for (const SpeakerSegment& segment : segments) {
        lines.append(QStringLiteral("Speaker ") + QString::number(segment.speaker) +
                     QStringLiteral(": ") + segment.text.trimmed());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
