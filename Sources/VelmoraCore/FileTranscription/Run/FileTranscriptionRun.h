#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionOutput.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionSource.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionWorkflowCoordinator.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsEvent.h"
#include "VelmoraCore/System/SoundEffect.h"

#include <QLoggingCategory>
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
// so; the request is read from the settings; the job's
// FileTranscriptionWorkflowCoordinator transcribes the file and takes the
// mode's route; the text is published and added to the library; then a
// manual import ends complete and copied, a watched job idle with a notice. A
// failure is shown (a manual import also keeps a retryable record while the
// file exists) and thrown.
//
// Every step that touches the application is a port or a report to the
// listener; the run owns only their order and the session checks: once the
// job's session is no longer current (a newer job, a cancel), its reports
// stop and the job ends with CancellationError, whatever error ended it. A
// job goes on after this object is gone, reports nothing then and ends with
// CancellationError. Main thread only.
class FileTranscriptionRun {
public:
    // What the application is busy with.
    enum class Activity { idle, recording, processing };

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

    // What a job needs from outside. All required.
    struct Ports {
        // Resolves the engine the next job transcribes with.
        std::function<void()> resolveEngine{};
        std::function<Activity()> activity{};
        // The file's request with the settings as they are now.
        std::function<FileTranscriptionWorkflowCoordinator::Request(
            const std::filesystem::path& file)>
            request{};
        // The session gate of file jobs.
        std::function<quint64()> beginSession{};
        std::function<bool(quint64 session)> isCurrentSession{};
        // The file pipeline.
        Transcribe transcribe{};
        Enhance enhance{};
        // The rewrite published last succeeded.
        std::function<bool()> enhancementSucceeded{};
        FileTranscriptionWorkflowCoordinator::PlanTranslation planTranslation{};
        FileTranscriptionWorkflowCoordinator::ApplyTranslation applyTranslation{};
        FileTranscriptionWorkflowCoordinator::ApplyOutputFormat applyOutputFormat{};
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
        // The application state's log.
        QMessageLogger::CategoryFunction log = nullptr;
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

    // A dictation is starting, recording, paused or being processed, or a
    // file job is.
    bool isBusy() const;
    // Logs and posts why an import cannot start now.
    void notifyBlockedFileImport() const;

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

    // The steps of one job over the ports, each acting only while the file
    // session is current and this object exists.
    static FileTranscriptionWorkflowCoordinator
    makeFileTranscriptionWorkflowCoordinator(std::weak_ptr<const Connection> connection,
                                             quint64 fileSession);
    static QCoro::Task<QString> job(std::weak_ptr<const Connection> connection,
                                    std::filesystem::path url, FileTranscriptionSource source,
                                    std::stop_token stop);
    // Shows a failure of the current session: a cancellation returns a
    // processing state to idle; a manual import's failure is shown until the
    // returned dismissal ends; a watched job's is posted.
    static std::optional<QCoro::Task<>>
    showFailure(const Connection& live, const std::exception_ptr& error,
                const std::filesystem::path& url, FileTranscriptionSource source,
                const std::optional<QString>& language, std::stop_token stop);
    static bool isBusy(const Ports& ports);
    static void notifyBlockedFileImport(const Ports& ports);
    // The connection while the session is current and this object exists.
    static std::shared_ptr<const Connection>
    current(const std::weak_ptr<const Connection>& connection, quint64 session);

    std::shared_ptr<const Connection> connection_;
};

} // namespace velmora
