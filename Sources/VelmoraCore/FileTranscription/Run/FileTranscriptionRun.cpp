/*
 * Carries one audio file from admission to the library or to a shown failure. The coroutine gets
 * only a weak reference to the shared ports and listener; it locks that for a step and lets go
 * before suspending, so a waiting job doesn't keep them alive. The job begins a session, and once
 * awaited work returns a stale session turns into CancellationError. A coordinator built over the
 * ports runs the middle steps, while job() publishes the text itself or passes the caught error to
 * showFailure.
 */
#include "FileTranscriptionRun.h"

#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"
#include "VelmoraCore/Support/WordCount.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// 1024 × 1024, so the limits come out as whole numbers: 26,214,400 bytes are 25 MB and 524,288,000
// are 500 MB.
constexpr qint64 bytesPerFileSizeMegabyte = 1'048'576;

// Rethrows to find the type, so errors derived from CancellationError count too. The pointer must
// not be null, which std::rethrow_exception requires.
bool isCancelledJob(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString blockedImportMessage(FileTranscriptionRun::Activity activity) {
    switch (activity) {
    case FileTranscriptionRun::Activity::recording:
        return FileTranscriptionRun::importBlockedWhileRecordingMessage.toString();
    case FileTranscriptionRun::Activity::processing:
        return FileTranscriptionRun::importBlockedWhileProcessingMessage.toString();
    case FileTranscriptionRun::Activity::idle:
        // An idle activity is possible here: the notice can be asked for without a busy check, and
        // the activity is read anew for the message. It gets the general sentence.
        break;
    }
    return FileTranscriptionRun::importBlockedMessage.toString();
}

// A port added to Ports belongs in this list too; otherwise an empty one is found only when a job
// calls it and std::bad_function_call is thrown.
bool hasEveryPort(const FileTranscriptionRun::Ports& ports) {
    return ports.resolveEngine && ports.activity && ports.request && ports.beginSession &&
           ports.isCurrentSession && ports.transcribe && ports.enhance &&
           ports.enhancementSucceeded && ports.planTranslation && ports.applyTranslation &&
           ports.applyOutputFormat && ports.addToLibrary && ports.keepForRetry &&
           ports.notifyCompleted && ports.notifyError && ports.recordDiagnostics &&
           ports.playSound && ports.clock != nullptr && ports.log != nullptr;
}

bool hasEveryReport(const FileTranscriptionRun::Listener& listener) {
    return listener.started && listener.stageChanged && listener.rawTranscription &&
           listener.enhancing && listener.transcribed && listener.importCompleted &&
           listener.returnedToIdle && listener.cancelled && listener.failureMessage &&
           listener.importFailed;
}

// The work's result, once check (which throws to refuse it) passed after it.
template <typename T, typename Check>
QCoro::Task<T> checkedAfter(QCoro::Task<T> work, Check check) {
    // If the work throws, its own error leaves and check is not run. If check throws, the finished
    // result is dropped. check is a by-value parameter, so it lives in the coroutine frame until
    // then.
    T result = co_await std::move(work);
    check();
    co_return result;
}

// The rewrite while holds() still answers true after it, else text as it
// was.
template <typename Holds>
QCoro::Task<QString> keptWhile(QCoro::Task<QString> rewriting, QString text, Holds holds) {
    QString rewritten = co_await std::move(rewriting);
    co_return holds() ? rewritten : text;
}

// Gives the enhance step a task to return when there is no rewrite to wait for.
QCoro::Task<QString> notRewritten(QString text) {
    co_return text;
}

} // namespace

FileTranscriptionRun::FileTranscriptionRun(Ports ports, Listener listener) {
    if (!hasEveryPort(ports) || !hasEveryReport(listener)) {
        throw std::invalid_argument("FileTranscriptionRun needs every port and report");
    }
    // The run is the lasting owner of the connection. Jobs hold it weakly, so destroying the run
    // makes their next lock fail.
    connection_ = std::make_shared<const Connection>(
        Connection{.ports = std::move(ports), .listener = std::move(listener)});
}

qint64 FileTranscriptionRun::fileSizeLimit(TranscriptionBackend backend) {
    return isCloud(backend) ? cloudFileSizeLimit : localFileSizeLimit;
}

std::optional<QString> FileTranscriptionRun::fileSizeRefusal(std::uintmax_t size,
                                                             TranscriptionBackend backend) {
    const qint64 limit = fileSizeLimit(backend);
    // The limit is a positive constant, so the cast keeps its value and both sides compare as
    // unsigned. A file of exactly the limit fits.
    if (size <= static_cast<std::uintmax_t>(limit)) {
        return std::nullopt;
    }
    // Both sizes are divided as integers and round down: 31,981,568 bytes (30.5 MB) for a cloud
    // backend reads "30 MB" against a maximum of "25 MB". The name is filled in last, so no later
    // arg() can replace a percent sign in it.
    return QStringLiteral("File too large (%1 MB). Maximum is %2 MB for %3.")
        .arg(static_cast<qulonglong>(size / bytesPerFileSizeMegabyte))
        .arg(limit / bytesPerFileSizeMegabyte)
        .arg(displayName(backend));
}

QString FileTranscriptionRun::completionTitle(const QString& text) {
    // Text without words gets the bare title instead of a count of zero; one word gives "Copied ·
    // 1 word".
    const qsizetype words = wordCount(text);
    if (words == 0) {
        return QStringLiteral("Copied");
    }
    return QStringLiteral("Copied · ") + countedNoun(words, u"word", u"words");
}

bool FileTranscriptionRun::isBusy() const {
    return isBusy(connection_->ports);
}

bool FileTranscriptionRun::isBusy(const Ports& ports) {
    return ports.activity() != Activity::idle;
}

void FileTranscriptionRun::notifyBlockedFileImport() const {
    notifyBlockedFileImport(connection_->ports);
}

void FileTranscriptionRun::notifyBlockedFileImport(const Ports& ports) {
    const QString message = blockedImportMessage(ports.activity());
    qCInfo(ports.log, "File transcription blocked: %s", qUtf8Printable(message));
    ports.notifyError(message);
}

QCoro::Task<QString> FileTranscriptionRun::transcribe(fs::path url, FileTranscriptionSource source,
                                                      std::stop_token stop) {
    // job() is static and takes the connection as a weak_ptr, so its coroutine frame holds neither
    // this object nor a share in the ports.
    return job(connection_, std::move(url), source, std::move(stop));
}

std::shared_ptr<const FileTranscriptionRun::Connection>
FileTranscriptionRun::current(const std::weak_ptr<const Connection>& connection, quint64 session) {
    // The lock comes first because the gate is reached through the ports. The returned pointer
    // keeps the connection alive while the caller uses it; null means either gone or superseded.
    std::shared_ptr<const Connection> live = connection.lock();
    return live && live->ports.isCurrentSession(session) ? live : nullptr;
}

// Builds the operations in three manners: awaited work checks the session again afterwards and
// throws, enhancement falls back to its input, and reports are dropped silently. The lambdas
// capture the weak connection and the session number, not a locked pointer, which would keep the
// connection alive as long as the coordinator.
FileTranscriptionWorkflowCoordinator FileTranscriptionRun::makeFileTranscriptionWorkflowCoordinator(
    std::weak_ptr<const Connection> connection, quint64 fileSession) {
    using Coordinator = FileTranscriptionWorkflowCoordinator;
    // Checks only that the run still exists; the steps that start with it leave the session check
    // to requireCurrent, after their work.
    const auto requireLive = [connection] {
        std::shared_ptr<const Connection> live = connection.lock();
        if (!live) {
            throw CancellationError();
        }
        return live;
    };
    const auto requireCurrent = [connection, fileSession] {
        std::shared_ptr<const Connection> live = current(connection, fileSession);
        if (!live) {
            throw CancellationError();
        }
        return live;
    };
    // Wraps a listener call for a stage report. A stale report is no error, so it returns without
    // throwing and the job ends at its next session check.
    const auto whenCurrent = [connection, fileSession](auto toListener) {
        return [connection, fileSession, toListener](auto value) {
            if (const std::shared_ptr<const Connection> live = current(connection, fileSession)) {
                toListener(live->listener, std::move(value));
            }
        };
    };

    Coordinator::Operations operations;
    operations.transcribeFile = [requireLive, requireCurrent](
                                    fs::path inputURL, std::optional<QString> language,
                                    QString backendDisplayName, std::optional<QString> modelName,
                                    TextProcessingOptions processingOptions, std::stop_token stop) {
        // The pointer from requireLive is a temporary that ends with this statement, so the
        // connection is not held while the transcription is awaited.
        return checkedAfter(requireLive()->ports.transcribe(
                                {.inputURL = std::move(inputURL),
                                 .language = std::move(language),
                                 .backendDisplayName = std::move(backendDisplayName),
                                 .modelName = std::move(modelName),
                                 .processingOptions = std::move(processingOptions),
                                 .retentionPolicy = AudioFileRetentionPolicy::managedCopy,
                                 .batchWorkload = std::nullopt,
                                 .reprocessProfile = std::nullopt,
                                 .onImportDiagnosticsReport = {}},
                                std::move(stop)),
                            requireCurrent);
    };
    // A stale session doesn't throw here, before or after the rewrite: the text goes on unchanged,
    // and the check after execute() in job() ends the job.
    operations.enhance = [connection, fileSession](QString text, TranscriptionMode mode) {
        const std::shared_ptr<const Connection> live = current(connection, fileSession);
        if (!live) {
            return notRewritten(std::move(text));
        }
        // The port gets a copy of the text, since keptWhile needs the original to fall back on.
        QCoro::Task<QString> enhancing = live->ports.enhance(text, std::move(mode), fileSession);
        return keptWhile(std::move(enhancing), std::move(text), [connection, fileSession] {
            return current(connection, fileSession) != nullptr;
        });
    };
    operations.planTranslation = [requireCurrent](std::optional<QString> detectedLanguage,
                                                  const TranscriptionMode& mode) {
        // Planning returns without suspending, so one check before it is enough.
        return requireCurrent()->ports.planTranslation(std::move(detectedLanguage), mode);
    };
    operations.applyTranslation = [requireLive, requireCurrent](QString text,
                                                                TranslationStrategy strategy) {
        return checkedAfter(
            requireLive()->ports.applyTranslation(std::move(text), std::move(strategy)),
            requireCurrent);
    };
    // Copied out as it is, without a session check around it. If the run is already gone,
    // requireLive throws while the coordinator is being built, inside the try block of job().
    operations.applyOutputFormat = requireLive()->ports.applyOutputFormat;
    operations.onProcessingStage =
        whenCurrent([](const Listener& listener, std::optional<QString> stage) {
            listener.stageChanged(std::move(stage));
        });
    operations.onRawTranscription = whenCurrent(
        [](const Listener& listener, QString text) { listener.rawTranscription(text); });
    operations.onEnhancingState = whenCurrent(
        [](const Listener& listener, bool enhancing) { listener.enhancing(enhancing); });
    return Coordinator(std::move(operations));
}

// The parameters are taken by value so that they live in the coroutine frame across suspensions.
// Up to the first session nothing has been reported as started; from then on each outcome is
// checked against that session.
QCoro::Task<QString> FileTranscriptionRun::job(std::weak_ptr<const Connection> connection,
                                               fs::path url, FileTranscriptionSource source,
                                               std::stop_token stop) {
    const bool manual = source == FileTranscriptionSource::manualImport;
    quint64 session = 0;
    FileTranscriptionWorkflowCoordinator::Request request;
    {
        const std::shared_ptr<const Connection> live = connection.lock();
        if (!live) {
            throw CancellationError();
        }
        live->ports.resolveEngine();
        // The refusal comes before beginSession, so a refused import leaves the session of the
        // running job current.
        if (manual && isBusy(live->ports)) {
            notifyBlockedFileImport(live->ports);
            co_return QString();
        }
    }
    // A watched job waits for the application to be free.
    while (true) {
        // Declared outside the inner block so that the locked connection is released before the
        // wait is awaited. After each 500 ms step the loop locks again and notices if the run has
        // gone.
        QCoro::Task<bool> waiting;
        {
            const std::shared_ptr<const Connection> live = connection.lock();
            if (!live) {
                throw CancellationError();
            }
            if (!isBusy(live->ports)) {
                // Nothing suspends between the busy check and this call, so no other main thread
                // work can slip in. The session comes first because the later reports are checked
                // against it.
                session = live->ports.beginSession();
                live->listener.started({.source = source,
                                        .fileName = QString::fromStdString(url.filename().string()),
                                        .stage = preparingFileStage.toString()});
                if (manual) {
                    live->ports.playSound(SoundEffect::recordStop);
                }
                request = live->ports.request(url);
                break;
            }
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            waiting = sleepFor(*live->ports.clock, watchFolderBusyWaitStep, stop);
        }
        co_await std::move(waiting);
    }

    // Copied now because the request is moved into execute() below, while the failure record and
    // the library entry still need these values.
    const std::optional<QString> language = request.language;
    const QString modeName = request.mode.name;
    std::exception_ptr failure;
    std::optional<FileTranscriptionWorkflowCoordinator::Outcome> outcome;
    try {
        const FileTranscriptionWorkflowCoordinator coordinator =
            makeFileTranscriptionWorkflowCoordinator(connection, session);
        QCoro::Task<FileTranscriptionWorkflowCoordinator::Outcome> running =
            coordinator.execute(std::move(request), stop);
        outcome = co_await std::move(running);
        // Work that succeeded for a superseded job is turned into a cancellation, so its text is
        // not published.
        if (!current(connection, session)) {
            throw CancellationError();
        }
    } catch (...) {
        // The error is only stored here, since C++ allows no co_await inside a catch handler and
        // showing the failure may have to wait.
        failure = std::current_exception();
    }
    if (failure) {
        std::optional<QCoro::Task<>> shown;
        {
            const std::shared_ptr<const Connection> live = current(connection, session);
            if (!live) {
                // A newer job or the cancel owns the state: a superseded job
                // ends cancelled, whatever ended it.
                throw CancellationError();
            }
            shown = showFailure(*live, failure, url, source, language, stop);
        }
        if (shown) {
            co_await std::move(*shown);
        }
        // Thrown after the failure display has ended, so the caller of a manual import learns of
        // the error only then.
        std::rethrow_exception(failure);
    }

    QString text = outcome->text;
    QCoro::Task<> completion;
    {
        // The session check above succeeded and nothing has suspended since, so the lock still
        // finds the connection.
        const std::shared_ptr<const Connection> live = connection.lock();
        const Ports& ports = live->ports;
        live->listener.transcribed(text, source);
        // The entry is marked as enhanced only if the outcome says so and the last published
        // rewrite succeeded; after a failed rewrite it is stored as not enhanced.
        ports.addToLibrary({.text = text,
                            .audioOutput = outcome->audioOutput,
                            .modeName = modeName,
                            .isAIEnhanced = outcome->isAIEnhanced && ports.enhancementSucceeded()});
        live->listener.stageChanged(std::nullopt);
        ports.recordDiagnostics(DiagnosticsEvent::fileTranscriptionCompleted);
        if (!manual) {
            ports.playSound(SoundEffect::processingComplete);
            ports.notifyCompleted(text);
            live->listener.returnedToIdle();
            co_return text;
        }
        // The task is taken while the connection is held but awaited after this block, so the wait
        // for the card's dismissal doesn't keep the ports alive.
        completion = live->listener.importCompleted(text, completionTitle(text), stop);
    }
    co_await std::move(completion);
    co_return text;
}

// Expects a connection whose session was just checked. It doesn't wait itself: a returned task is
// for the caller to await once it has released the connection, and none means everything has been
// shown.
std::optional<QCoro::Task<>>
FileTranscriptionRun::showFailure(const Connection& live, const std::exception_ptr& error,
                                  const fs::path& url, FileTranscriptionSource source,
                                  const std::optional<QString>& language, std::stop_token stop) {
    // A cancellation is not a failure: it leaves before the diagnostics event, the notice and the
    // retry record.
    if (isCancelledJob(error)) {
        live.listener.cancelled(source);
        return std::nullopt;
    }
    const Ports& ports = live.ports;
    ports.recordDiagnostics(DiagnosticsEvent::fileTranscriptionFailed);
    live.listener.stageChanged(std::nullopt);
    if (source == FileTranscriptionSource::watchFolder) {
        live.listener.returnedToIdle();
        ports.notifyError(watchFolderFailurePrefix.toString() +
                          live.listener.failureMessage(error));
        return std::nullopt;
    }
    // The error_code overload keeps a file system error from replacing the job's own failure. If
    // the check itself fails, exists() answers false and no retry record is kept.
    std::error_code ignored;
    if (fs::exists(url, ignored)) {
        ports.keepForRetry(url, error, language);
    }
    return live.listener.importFailed(error, std::move(stop));
}

} // namespace velmora
