#pragma once

#include "Support/CommandRunner.h"
#include "Support/DefaultSinkTurn.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>

namespace velmora::test {

// A sine tone as a 16-bit mono WAV, made with sox.
inline QString writeToneFile(const QString& folder, int frequency, double seconds) {
    const QString path = folder + QStringLiteral("/tone-%1.wav").arg(frequency);
    const dantrel::test::CommandResult made = dantrel::test::runCommand(
        QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
         QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path,
         QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
         QString::number(frequency), QStringLiteral("vol"), QStringLiteral("0.5")});
    EXPECT_EQ(made.exitCode, 0) << made.standardError.toStdString();
    return path;
}

// Spoken words, as espeak-ng says them.
inline QString writeSpeechFile(const QString& folder, const QString& name, const QString& text) {
    const QString path = folder + QLatin1Char('/') + name;
    const dantrel::test::CommandResult made =
        dantrel::test::runCommand(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text});
    EXPECT_EQ(made.exitCode, 0) << made.standardError.toStdString();
    return path;
}

// The power of one frequency in the first channel of interleaved samples
// (Goertzel), per sample: compares which of two tones a track holds.
inline double tonePower(std::span<const float> interleaved, int channelCount, int sampleRate,
                        double frequency) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    std::size_t count = 0;
    for (std::size_t index = 0; index < interleaved.size(); index += std::size_t(channelCount)) {
        const double current = interleaved[index] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        ++count;
    }
    if (count == 0) {
        return 0;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    return power / double(count) / double(count);
}

// Makes a sink the server's default output for a scope and restores the one
// before, holding the default sink's turn meanwhile.
class ScopedDefaultSink {
public:
    explicit ScopedDefaultSink(const QString& sinkName) {
        EXPECT_TRUE(turn_.isHeld()) << "no lock file for the default sink";
        const dantrel::test::CommandResult current = dantrel::test::runCommand(
            QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
        previous_ = current.standardOutput.trimmed();
        set(sinkName);
    }
    ~ScopedDefaultSink() {
        if (!previous_.isEmpty()) {
            set(previous_);
        }
    }
    ScopedDefaultSink(const ScopedDefaultSink&) = delete;
    ScopedDefaultSink& operator=(const ScopedDefaultSink&) = delete;

private:
    static void set(const QString& sinkName) {
        const dantrel::test::CommandResult result = dantrel::test::runCommand(
            QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), sinkName});
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    }

    // Released last, after the previous default is back.
    const dantrel::test::DefaultSinkTurn turn_;
    QString previous_;
};

} // namespace velmora::test
