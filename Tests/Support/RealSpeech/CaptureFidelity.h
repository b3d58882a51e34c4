#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dantrel::test {

// How faithfully a recording kept a sound file that was played into it.
// The original is brought to the recording's rate with sox and found in the
// recording by cross-correlation (a take starts before the sound does), to
// the part of a sample; the recording is then compared with the original
// scaled by the least-squares gain over the span they share.
struct CaptureFidelity {
    // What the recognizer is fed: mono at 16 kHz.
    static constexpr int engineSampleRate = 16000;
    static constexpr int engineChannelCount = 1;
    // A sample this close to full scale counts as clipped.
    static constexpr double clippingLevel = 0.999;
    // The band the recording's level may lie in, as a ratio of the
    // original's: the test devices pass the sound on at unit volume.
    static constexpr double lowestLevelRatio = 0.7;
    static constexpr double highestLevelRatio = 1.4;
    // The least signal-to-noise ratio, in decibels, of a faithful recording:
    // the sound server's and the program's resampling stay far above it, a
    // wrong rate, a lost stretch or distortion fall far below it.
    static constexpr double lowestSignalToNoise = 20.0;
    // The loudest the recording may be before and after the sound, in
    // decibels of full scale: the test devices add nothing of their own.
    static constexpr double loudestSurrounding = -50.0;

    int sampleRate = 0;
    int channelCount = 0;
    // Where the original begins in the recording, and how much of the
    // recording is left after its end; negative when the recording cut its
    // head or its tail off.
    double headSeconds = 0.0;
    double tailSeconds = 0.0;
    // The recording's largest magnitude and how many of its samples clip.
    double peak = 0.0;
    qint64 clippedSamples = 0;
    // RMS of the recording over the original's span, over the original's.
    double levelRatio = 0.0;
    // The original scaled by the least-squares gain against what is left of
    // the recording after subtracting it, in decibels.
    double signalToNoise = 0.0;
    // RMS of the recording before and after the original, in decibels of
    // full scale (-inf when silent or when there is none).
    double surroundingLevel = 0.0;

    // What makes the recording unfaithful, one line each; empty when none.
    QStringList faults() const;
    // The figures on one line.
    QString summary() const;

    // Measures `recording` against `original`; nothing, with the reason in
    // error, when a file cannot be read (sox is needed).
    static std::optional<CaptureFidelity> measure(const QString& recording, const QString& original,
                                                  QString& error);
};

} // namespace dantrel::test
