#pragma once

#include "Support/CommandRunner.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace velmora::test {

// A file transcription coordinator whose engine answers from a script, one
// reply per transcription in order; inspection, conversion and validation of
// the files run for real. Also makes real media files with ffmpeg, sox and
// espeak-ng.
class ScriptedImportEngine {
public:
    struct Reply {
        QString text;
        TranscriptQualityState state = TranscriptQualityState::good;
        // Thrown as a transcription failure carrying this message.
        std::optional<QString> failure = std::nullopt;
        // Waits until the run's stop token is stopped, then ends cancelled.
        bool waitsForStop = false;
        // Runs while the file is being transcribed.
        std::function<void()> during = nullptr;
    };

    void push(Reply reply) { replies_.append(std::move(reply)); }

    AudioFileTranscriptionCoordinator coordinator() {
        using namespace std::chrono_literals;
        return AudioFileTranscriptionCoordinator({
            .inspectImportAudio =
                [this](std::filesystem::path input, std::stop_token stopToken) {
                    inputs_.append(input);
                    return AudioFileTranscriptionCoordinator::defaultInspectImportAudio()(
                        std::move(input), std::move(stopToken));
                },
            .profiledTranscribeAudio =
                [this](std::filesystem::path, std::optional<QString>,
                       std::optional<TranscriptionReprocessProfile> profile,
                       std::stop_token stopToken) -> QCoro::Task<TranscriptionResult> {
                profiles_.append(profile);
                const Reply reply = replies_.isEmpty() ? Reply{} : replies_.takeFirst();
                // Gives the event loop a turn, as a real engine would.
                co_await QCoro::sleepFor(0ms);
                if (reply.during) {
                    reply.during();
                }
                if (reply.waitsForStop) {
                    // Event-loop turns, not time: ends as soon as the stop
                    // is requested.
                    for (int turn = 0; turn < 100'000 && !stopToken.stop_requested(); ++turn) {
                        co_await QCoro::sleepFor(0ms);
                    }
                    CancellationError::throwIfStopRequested(stopToken);
                    ADD_FAILURE() << "the stop never came";
                }
                if (reply.failure) {
                    throw TranscriptionError::transcriptionFailed(*reply.failure);
                }
                co_return TranscriptionResult(reply.text, QStringLiteral("en"), 0.0, std::nullopt,
                                              std::nullopt, {.state = reply.state, .issues = {}});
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

    // The files given to the coordinator, in order.
    const QList<std::filesystem::path>& inputs() const { return inputs_; }
    const QList<std::optional<TranscriptionReprocessProfile>>& profiles() const {
        return profiles_;
    }
    int retainedCopies() const { return retainedCopies_; }

    static void run(const QString& program, const QStringList& arguments) {
        const dantrel::test::CommandResult result = dantrel::test::runCommand(program, arguments);
        ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    }
    static QString text(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }
    // Spoken words as a WAV file.
    static void speak(const QString& words, const std::filesystem::path& wav) {
        run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), text(wav), words});
    }
    // ffmpeg, quiet, overwriting.
    static void ffmpeg(QStringList arguments) {
        arguments.prepend(QStringLiteral("-y"));
        arguments.prepend(QStringLiteral("error"));
        arguments.prepend(QStringLiteral("-loglevel"));
        run(QStringLiteral("ffmpeg"), arguments);
    }

private:
    QList<Reply> replies_;
    QList<std::filesystem::path> inputs_;
    QList<std::optional<TranscriptionReprocessProfile>> profiles_;
    int retainedCopies_ = 0;
};

} // namespace velmora::test
