#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/Translation/TranslationStrategy.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionOutput.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionSource.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsEvent.h"
#include "VelmoraCore/System/SoundEffect.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// One file job into the library, from a manual import or the watched folder,
// as one sequence: the engine choice is resolved again; a manual import is
// refused (with a notice) while a dictation or another job is busy, a watched
// job waits until the application is free; the job begins a session and says
// so; the settings are read; the file pipeline transcribes the file; the
// mode's route decides on the rewrite, the translation and the output format;
// the text is published and added to the library; then a manual import ends
// complete and copied, a watched job idle with a notice. A failure is shown
// (a manual import also keeps a retryable record while the file exists) and
// thrown.
//
// Every step that touches the application is a port or a report to the
// listener; the run owns only their order, what each route skips and the
// session checks: once the job's session is no longer current (a newer job,
// a cancel), its reports stop and the job ends with CancellationError. A job
// goes on after this object is gone, reports nothing then and ends with
// CancellationError. Main thread only.
class FileTranscriptionRun {
public:
    // What the application is busy with.
    enum class Activity { idle, recording, processing };

    // What a job reads of the settings once it began.
    struct Settings {
        // None detects the language.
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
        // The mode of the application in front.
        TranscriptionMode mode{};
        // The output-format setting.
        QString outputFormat{};
    };

    // The transcript of the steps after the file was picked.
    struct Outcome {
        QString text{};
        AudioFileTranscriptionOutput audioOutput{};
        // The mode asked for a rewrite.
        bool isAIEnhanced = false;

        bool operator==(const Outcome&) const = default;
    };

    // The library record of a finished job.
    struct LibraryEntry {
        QString text{};
        AudioFileTranscriptionOutput audioOutput{};
        QString modeName{};
        bool isAIEnhanced = false;
    };

    using Transcribe = std::function<QCoro::Task<AudioFileTranscriptionOutput>(
        AudioFileTranscriptionCoordinator::Request request, std::stop_token stop)>;
    // Never fails; publishes what happened for the session.
    using Enhance =
        std::function<QCoro::Task<QString>(QString text, TranscriptionMode mode, quint64 session)>;
    using PlanTranslation = std::function<TranslationStrategy(
        std::optional<QString> detectedLanguage, const TranscriptionMode& mode)>;
    using ApplyTranslation =
        std::function<QCoro::Task<QString>(QString text, TranslationStrategy strategy)>;
    using ApplyOutputFormat = std::function<QString(const QString& text, const QString& format)>;

    // What a job needs from outside. All required.
    struct Ports {
        // Resolves the engine the next job transcribes with.
        std::function<void()> resolveEngine{};
        std::function<Activity()> activity{};
        std::function<Settings()> settings{};
        // The session gate of file jobs.
        std::function<quint64()> beginSession{};
        std::function<bool(quint64 session)> isCurrentSession{};
        // The file pipeline.
        Transcribe transcribe{};
        Enhance enhance{};
        // The rewrite published last succeeded.
        std::function<bool()> enhancementSucceeded{};
        PlanTranslation planTranslation{};
        ApplyTranslation applyTranslation{};
        ApplyOutputFormat applyOutputFormat{};
        std::function<void(const LibraryEntry&)> addToLibrary{};
        // Saves a failed manual import as a retryable library record.
        std::function<void(const std::filesystem::path& file, std::exception_ptr error,
                           const std::optional<QString>& language)>
            keepForRetry{};
        std::function<void(const QString& text)> notifyCompleted{};
        std::function<void(const QString& message)> notifyError{};
        std::function<void(DiagnosticsEvent event)> recordDiagnostics{};
        std::function<void(SoundEffect effect)> playSound{};
        // Paces the watched job's wait while the application is busy.
        ContinuousClock* clock = nullptr;
    };

    // A job began: the processing state and, for a manual import, its
    // progress card.
    struct Started {
        FileTranscriptionSource source = FileTranscriptionSource::manualImport;
        // The last path component of the file.
        QString fileName{};
        // preparingFileStage.
        QString stage{};
    };

    // What the application shows of a job. All required.
    struct Listener {
        std::function<void(const Started&)> started{};
        std::function<void(std::optional<QString> stage)> stageChanged{};
        std::function<void(const QString& text)> rawTranscription{};
        std::function<void(bool enhancing)> enhancing{};
        // The job's text becomes the last transcription.
        std::function<void(const QString& text, FileTranscriptionSource source)> transcribed{};
        // A manual import ended: complete, copied, titled, then dismissed in
        // its time (or by a stop).
        std::function<QCoro::Task<>(QString text, QString completionTitle, std::stop_token stop)>
            importCompleted{};
        // A watched job ended, or failed.
        std::function<void()> returnedToIdle{};
        // The job was cancelled while its session was current.
        std::function<void(FileTranscriptionSource source)> cancelled{};
        // The sentence that describes a failure.
        std::function<QString(std::exception_ptr error)> failureMessage{};
        // A manual import failed: its progress card is gone; the failure is
        // shown, then dismissed in its time (or by a stop).
        std::function<QCoro::Task<>(std::exception_ptr error, std::stop_token stop)> importFailed{};
    };

    static constexpr QStringView preparingFileStage = u"Preparing file…";
    static constexpr QStringView transcribingStage = u"Transcribing file…";
    static constexpr QStringView enhancingStage = u"Enhancing with AI…";
    static constexpr QStringView translatingStage = u"Translating…";
    static constexpr QStringView importBlockedWhileRecordingMessage =
        u"Can't import while recording. Stop the current recording first, then try again.";
    static constexpr QStringView importBlockedWhileProcessingMessage =
        u"Can't import while another transcription is in progress. Wait for it to finish, then "
        u"try again.";
    static constexpr QStringView importBlockedMessage =
        u"Can't import right now. Try again in a moment.";
    static constexpr QStringView watchFolderFailurePrefix = u"Watch Folder: ";
    static constexpr qint64 cloudFileSizeLimit = 26'214'400;
    static constexpr qint64 localFileSizeLimit = 524'288'000;
    static constexpr std::chrono::milliseconds watchFolderBusyWaitStep{500};

    // Throws std::invalid_argument when a port or a report is missing.
    FileTranscriptionRun(Ports ports, Listener listener);

    // One job into the library. A manual import refused as busy returns an
    // empty text. Throws the job's failure after showing it, or
    // CancellationError when superseded, cancelled, stopped or gone.
    QCoro::Task<QString> transcribe(std::filesystem::path url, FileTranscriptionSource source,
                                    std::stop_token stop = {});

    // The steps of a job after it began: transcription through the file
    // pipeline, then the mode's route, the rewrite, the translation and the
    // output format. Agent and Command modes never run a file as a spoken
    // command: the cleaned transcript is the result. Errors of
    // transcription, translation planning and translation end the steps
    // unchanged, the stage and the enhancing flag then left as they were.
    QCoro::Task<Outcome> transcribeAndRoute(std::filesystem::path inputURL, Settings settings,
                                            quint64 session, std::stop_token stop = {}) const;

    // True (after the notice) while a dictation or another job is busy.
    bool refuseImportIfBusy() const;

    // The largest file a backend takes, in bytes.
    static qint64 fileSizeLimit(TranscriptionBackend backend);
    // "File too large (<n> MB). Maximum is <m> MB for <backend>." for a file
    // over the backend's limit; none when it fits.
    static std::optional<QString> fileSizeRefusal(std::uintmax_t size,
                                                  TranscriptionBackend backend);
    // "Copied", or "Copied · <n> word(s)".
    static QString completionTitle(const QString& text);

private:
    // The ports and the listener, shared with the running jobs.
    struct Connection {
        Ports ports;
        Listener listener;
    };

    static QCoro::Task<Outcome> steps(std::weak_ptr<const Connection> connection,
                                      std::filesystem::path inputURL, Settings settings,
                                      quint64 session, std::stop_token stop);
    static QCoro::Task<QString> job(std::weak_ptr<const Connection> connection,
                                    std::filesystem::path url, FileTranscriptionSource source,
                                    std::stop_token stop);
    static QCoro::Task<> fail(std::weak_ptr<const Connection> connection, std::exception_ptr error,
                              quint64 session, std::filesystem::path url,
                              FileTranscriptionSource source, std::optional<QString> language,
                              std::stop_token stop);
    static bool refuseIfBusy(const Ports& ports);
    // The connection while the session is current and this object exists.
    static std::shared_ptr<const Connection>
    current(const std::weak_ptr<const Connection>& connection, quint64 session);

    std::shared_ptr<const Connection> connection_;
};

} // namespace velmora
