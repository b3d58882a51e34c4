#pragma once

#include "Support/CommandRunner.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QList>
#include <QMap>
#include <QString>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

namespace velmora::test {

// Meeting tracks as real WAV files, and a file transcription coordinator
// whose engine answers them from a script. The coordinator's own inspection,
// conversion and validation run for real; the engine tells the tracks apart
// by the length of the converted audio, so each track gets a length of its
// own (in tenths of a second).
class ScriptedTrackEngine {
public:
    // What the engine answers for one track.
    struct Reply {
        QString text;
        TranscriptQualityState state = TranscriptQualityState::good;
        // Thrown as a transcription failure carrying this message.
        std::optional<QString> failure = std::nullopt;
        // Runs while the track is being transcribed.
        std::function<void()> during = nullptr;
    };

    // A mono 16 kHz tone made with sox.
    static void writeTone(const std::filesystem::path& file, double seconds) {
        std::filesystem::create_directories(file.parent_path());
        const dantrel::test::CommandResult made = dantrel::test::runCommand(
            QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
             QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
             QString::fromStdString(file.string()), QStringLiteral("synth"),
             QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440")});
        EXPECT_EQ(made.exitCode, 0) << made.standardError.toStdString();
    }

    static int tenthsOfSecond(double seconds) { return int(std::lround(seconds * 10.0)); }

    // Writes a tone of that length and answers it with reply.
    std::filesystem::path track(const std::filesystem::path& file, double seconds, Reply reply) {
        writeTone(file, seconds);
        replies_.insert(tenthsOfSecond(seconds), std::move(reply));
        return file;
    }

    void clear() { replies_.clear(); }

    AudioFileTranscriptionCoordinator coordinator() {
        using namespace std::chrono_literals;
        return AudioFileTranscriptionCoordinator({
            .transcribeAudio = [this](std::filesystem::path prepared,
                                      std::optional<QString> language,
                                      std::stop_token) -> QCoro::Task<TranscriptionResult> {
                const test::Recording recording = test::readRecording(prepared);
                const int key =
                    tenthsOfSecond(double(recording.samples.size()) / double(recording.sampleRate));
                calls_.append(key);
                languages_.append(language);
                maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
                // Gives the event loop a turn, as a real engine would.
                co_await QCoro::sleepFor(0ms);
                --inFlight_;
                const Reply reply = replies_.value(key);
                if (reply.during) {
                    reply.during();
                }
                if (reply.failure) {
                    throw TranscriptionError::transcriptionFailed(*reply.failure);
                }
                co_return TranscriptionResult(reply.text, QStringLiteral("en"), double(key) / 10.0,
                                              std::nullopt, std::nullopt,
                                              {.state = reply.state, .issues = {}});
            },
            .retainAudio = [this](const std::filesystem::path&) -> std::optional<QString> {
                ++retainedCopies_;
                return QStringLiteral("retained.wav");
            },
            .cleanupAudio =
                [](const std::filesystem::path& prepared) {
                    std::error_code ignored;
                    std::filesystem::remove(prepared, ignored);
                },
        });
    }

    // The tracks the engine was asked for, by length, in order.
    const QList<int>& calls() const { return calls_; }
    const QList<std::optional<QString>>& languages() const { return languages_; }
    // The most transcriptions that ran at once.
    int maxInFlight() const { return maxInFlight_; }
    int retainedCopies() const { return retainedCopies_; }

private:
    QMap<int, Reply> replies_;
    QList<int> calls_;
    QList<std::optional<QString>> languages_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    int retainedCopies_ = 0;
};

} // namespace velmora::test
