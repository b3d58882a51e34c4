#include "FileTranscriptionRun.h"

#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRouter.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"
#include "VelmoraCore/Support/WordCount.h"

#include <QLoggingCategory>

#include <stdexcept>
#include <system_error>
#include <utility>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(fileTranscriptionRunLog, "com.dantrel.FileTranscriptionRun")

namespace fs = std::filesystem;

constexpr qint64 bytesPerFileSizeMegabyte = 1'048'576;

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
        break;
    }
    return FileTranscriptionRun::importBlockedMessage.toString();
}

bool hasEveryPort(const FileTranscriptionRun::Ports& ports) {
    return ports.resolveEngine && ports.activity && ports.settings && ports.beginSession &&
           ports.isCurrentSession && ports.transcribe && ports.enhance &&
           ports.enhancementSucceeded && ports.planTranslation && ports.applyTranslation &&
           ports.applyOutputFormat && ports.addToLibrary && ports.keepForRetry &&
           ports.notifyCompleted && ports.notifyError && ports.recordDiagnostics &&
           ports.playSound && ports.clock != nullptr;
}

bool hasEveryReport(const FileTranscriptionRun::Listener& listener) {
    return listener.started && listener.stageChanged && listener.rawTranscription &&
           listener.enhancing && listener.transcribed && listener.importCompleted &&
           listener.returnedToIdle && listener.cancelled && listener.failureMessage &&
           listener.importFailed;
}

} // namespace

FileTranscriptionRun::FileTranscriptionRun(Ports ports, Listener listener) {
    if (!hasEveryPort(ports) || !hasEveryReport(listener)) {
        throw std::invalid_argument("FileTranscriptionRun needs every port and report");
    }
    connection_ = std::make_shared<const Connection>(
        Connection{.ports = std::move(ports), .listener = std::move(listener)});
}

qint64 FileTranscriptionRun::fileSizeLimit(TranscriptionBackend backend) {
    return isCloud(backend) ? cloudFileSizeLimit : localFileSizeLimit;
}

std::optional<QString> FileTranscriptionRun::fileSizeRefusal(std::uintmax_t size,
                                                             TranscriptionBackend backend) {
    const qint64 limit = fileSizeLimit(backend);
    if (size <= static_cast<std::uintmax_t>(limit)) {
        return std::nullopt;
    }
    return QStringLiteral("File too large (%1 MB). Maximum is %2 MB for %3.")
        .arg(static_cast<qulonglong>(size / bytesPerFileSizeMegabyte))
        .arg(limit / bytesPerFileSizeMegabyte)
        .arg(displayName(backend));
}

QString FileTranscriptionRun::completionTitle(const QString& text) {
    const qsizetype words = wordCount(text);
    if (words == 0) {
        return QStringLiteral("Copied");
    }
    return QStringLiteral("Copied · ") + countedNoun(words, u"word", u"words");
}

bool FileTranscriptionRun::refuseImportIfBusy() const {
    return refuseIfBusy(connection_->ports);
}

bool FileTranscriptionRun::refuseIfBusy(const Ports& ports) {
    const Activity activity = ports.activity();
    if (activity == Activity::idle) {
        return false;
    }
    const QString message = blockedImportMessage(activity);
    qCInfo(fileTranscriptionRunLog, "File transcription blocked: %s", qUtf8Printable(message));
    ports.notifyError(message);
    return true;
}

QCoro::Task<QString> FileTranscriptionRun::transcribe(fs::path url, FileTranscriptionSource source,
                                                      std::stop_token stop) {
    return job(connection_, std::move(url), source, std::move(stop));
}

QCoro::Task<FileTranscriptionRun::Outcome>
FileTranscriptionRun::transcribeAndRoute(fs::path inputURL, Settings settings, quint64 session,
                                         std::stop_token stop) const {
    return steps(connection_, std::move(inputURL), std::move(settings), session, std::move(stop));
}

std::shared_ptr<const FileTranscriptionRun::Connection>
FileTranscriptionRun::current(const std::weak_ptr<const Connection>& connection, quint64 session) {
    std::shared_ptr<const Connection> live = connection.lock();
    return live && live->ports.isCurrentSession(session) ? live : nullptr;
}

QCoro::Task<QString> FileTranscriptionRun::job(std::weak_ptr<const Connection> connection,
                                               fs::path url, FileTranscriptionSource source,
                                               std::stop_token stop) {
    const bool manual = source == FileTranscriptionSource::manualImport;
    quint64 session = 0;
    Settings settings;
    {
        const std::shared_ptr<const Connection> live = connection.lock();
        if (!live) {
            throw CancellationError();
        }
        live->ports.resolveEngine();
        if (manual && refuseIfBusy(live->ports)) {
            co_return QString();
        }
    }
    // A watched job waits for the application to be free.
    while (true) {
        QCoro::Task<bool> waiting;
        {
            const std::shared_ptr<const Connection> live = connection.lock();
            if (!live) {
                throw CancellationError();
            }
            if (live->ports.activity() == Activity::idle) {
                session = live->ports.beginSession();
                live->listener.started({.source = source,
                                        .fileName = QString::fromStdString(url.filename().string()),
                                        .stage = preparingFileStage.toString()});
                if (manual) {
                    live->ports.playSound(SoundEffect::recordStop);
                }
                settings = live->ports.settings();
                break;
            }
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            waiting = sleepFor(*live->ports.clock, watchFolderBusyWaitStep, stop);
        }
        co_await std::move(waiting);
    }

    const std::optional<QString> language = settings.language;
    const QString modeName = settings.mode.name;
    std::exception_ptr failure;
    std::optional<Outcome> outcome;
    try {
        QCoro::Task<Outcome> running = steps(connection, url, std::move(settings), session, stop);
        outcome = co_await std::move(running);
        if (!current(connection, session)) {
            throw CancellationError();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (connection.expired()) {
            std::rethrow_exception(failure);
        }
        QCoro::Task<> failing = fail(connection, failure, session, url, source, language, stop);
        co_await std::move(failing);
        std::rethrow_exception(failure);
    }

    QString text = outcome->text;
    QCoro::Task<> completion;
    {
        const std::shared_ptr<const Connection> live = connection.lock();
        const Ports& ports = live->ports;
        live->listener.transcribed(text, source);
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
        completion = live->listener.importCompleted(text, completionTitle(text), stop);
    }
    co_await std::move(completion);
    co_return text;
}

QCoro::Task<FileTranscriptionRun::Outcome>
FileTranscriptionRun::steps(std::weak_ptr<const Connection> connection, fs::path inputURL,
                            Settings settings, quint64 session, std::stop_token stop) {
    const auto report = [&connection, session](const auto& toListener) {
        if (const std::shared_ptr<const Connection> live = current(connection, session)) {
            toListener(live->listener);
        }
    };
    const auto reportStage = [&report](std::optional<QString> stage) {
        report([&stage](const Listener& listener) { listener.stageChanged(stage); });
    };
    const auto requireCurrent = [&connection, session] {
        std::shared_ptr<const Connection> live = current(connection, session);
        if (!live) {
            throw CancellationError();
        }
        return live;
    };

    reportStage(transcribingStage.toString());
    QCoro::Task<AudioFileTranscriptionOutput> transcribing = [&] {
        const std::shared_ptr<const Connection> live = connection.lock();
        if (!live) {
            throw CancellationError();
        }
        return live->ports.transcribe({.inputURL = inputURL,
                                       .language = settings.language,
                                       .backendDisplayName = settings.backendDisplayName,
                                       .modelName = settings.modelName,
                                       .processingOptions = settings.processingOptions,
                                       .retentionPolicy = AudioFileRetentionPolicy::managedCopy,
                                       .batchWorkload = std::nullopt,
                                       .reprocessProfile = std::nullopt,
                                       .onImportDiagnosticsReport = {}},
                                      stop);
    }();
    AudioFileTranscriptionOutput output = co_await std::move(transcribing);
    requireCurrent()->listener.rawTranscription(output.text);

    const TranscriptionModeRoute route = TranscriptionModeRouter::route(settings.mode);
    if (route.kind != TranscriptionModeRoute::Kind::standard) {
        reportStage(std::nullopt);
        QString text = output.text;
        co_return Outcome{
            .text = std::move(text), .audioOutput = std::move(output), .isAIEnhanced = false};
    }

    QString text = output.text;
    if (route.shouldEnhance) {
        reportStage(enhancingStage.toString());
        report([](const Listener& listener) { listener.enhancing(true); });
        std::optional<QCoro::Task<QString>> enhancing;
        if (const std::shared_ptr<const Connection> live = current(connection, session)) {
            enhancing.emplace(live->ports.enhance(text, settings.mode, session));
        }
        if (enhancing) {
            QString enhanced = co_await std::move(*enhancing);
            if (current(connection, session)) {
                text = std::move(enhanced);
            }
        }
        report([](const Listener& listener) { listener.enhancing(false); });
    }
    const TranslationStrategy strategy =
        requireCurrent()->ports.planTranslation(output.language, settings.mode);
    if (strategy.kind == TranslationStrategy::Kind::ai) {
        reportStage(translatingStage.toString());
    }
    QCoro::Task<QString> translating = [&] {
        const std::shared_ptr<const Connection> live = connection.lock();
        if (!live) {
            throw CancellationError();
        }
        return live->ports.applyTranslation(text, strategy);
    }();
    text = co_await std::move(translating);
    const std::shared_ptr<const Connection> live = requireCurrent();
    if (!route.shouldEnhance) {
        text = live->ports.applyOutputFormat(text, settings.outputFormat);
    }
    live->listener.stageChanged(std::nullopt);
    co_return Outcome{.text = std::move(text),
                      .audioOutput = std::move(output),
                      .isAIEnhanced = route.shouldEnhance};
}

QCoro::Task<> FileTranscriptionRun::fail(std::weak_ptr<const Connection> connection,
                                         std::exception_ptr error, quint64 session, fs::path url,
                                         FileTranscriptionSource source,
                                         std::optional<QString> language, std::stop_token stop) {
    const bool manual = source == FileTranscriptionSource::manualImport;
    QCoro::Task<> shown;
    {
        // A newer job or the cancel owns the state otherwise.
        const std::shared_ptr<const Connection> live = current(connection, session);
        if (!live) {
            co_return;
        }
        if (isCancelledJob(error)) {
            live->listener.cancelled(source);
            co_return;
        }
        const Ports& ports = live->ports;
        ports.recordDiagnostics(DiagnosticsEvent::fileTranscriptionFailed);
        live->listener.stageChanged(std::nullopt);
        if (!manual) {
            live->listener.returnedToIdle();
            ports.notifyError(watchFolderFailurePrefix.toString() +
                              live->listener.failureMessage(error));
            co_return;
        }
        std::error_code ignored;
        if (fs::exists(url, ignored)) {
            ports.keepForRetry(url, error, language);
        }
        shown = live->listener.importFailed(error, stop);
    }
    co_await std::move(shown);
}

} // namespace velmora
