/*
 * Runs one recognition through the model manager and shapes the outcome into a TranscriptionResult
 * or an error for the user. The language setting is reduced to a hint for the recognizer, while
 * the quality analyzer and the result receive it as the caller gave it. Failures of the
 * recognition pass through one mapping, except cancellation, which keeps its type.
 */
#include "ParakeetCoreMLEngine.h"

#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityAnalyzer.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QLoggingCategory>

#include <chrono>
#include <exception>

namespace velmora {

Q_LOGGING_CATEGORY(lcParakeetEngine, "com.dantrel.ParakeetEngine")

namespace {

bool isSpaceOrTab(QChar character) {
    return character == u' ' || character == u'\t';
}

// Unlike QString::trimmed, this leaves line breaks at the ends in place. For text made only of
// spaces and tabs, start reaches end and the result is empty.
QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start))) {
        ++start;
    }
    while (end > start && isSpaceOrTab(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

// The error the user sees for a failed recognition; logs what it reports.
TranscriptionError userFacingError(const std::exception_ptr& failure) {
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const TranscriptionError& error) {
        // The manager throws modelNotFound when the model files are absent. It returns at once
        // with its own error and skips the log entry below, which the other failures reach.
        if (error.errorCase() == TranscriptionError::Case::modelNotFound) {
            return TranscriptionError::parakeetModelNotDownloaded();
        }
        description = error.message();
    } catch (const std::exception& error) {
        description = QString::fromUtf8(error.what());
    } catch (...) {
        description = QStringLiteral("Unknown error");
    }
    qCCritical(lcParakeetEngine, "Parakeet transcription failed: %s", qUtf8Printable(description));
    return TranscriptionError::transcriptionFailed(description);
}

} // namespace

// The engine keeps pointers and owns neither service, so both must outlive it.
ParakeetCoreMLEngine::ParakeetCoreMLEngine(Environment environment)
    : modelManager_(
          &givenService(environment.modelManager, "ParakeetCoreMLEngine", "model manager"))
    , clock_(&givenService(environment.clock, "ParakeetCoreMLEngine", "clock")) {}

ParakeetModelManager& ParakeetCoreMLEngine::modelManager() const {
    return *modelManager_;
}

std::optional<QString>
ParakeetCoreMLEngine::normalizedLanguageCode(const std::optional<QString>& language) {
    if (!language) {
        return std::nullopt;
    }
    // Skipping empty parts leaves no pieces for "-" and makes "-en" count as en. " EN-us" splits
    // into " EN" and "us", and the first piece becomes en.
    const QStringList pieces = language->split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    const QString code = trimmedOfSpacesAndTabs(pieces.first()).toLower();
    // The check for empty comes after trimming, so " -US", whose first piece is a single space,
    // also means no language.
    if (code.isEmpty() || code == u"auto") {
        return std::nullopt;
    }
    return code;
}

std::optional<kestrune::Language>
ParakeetCoreMLEngine::languageHint(const std::optional<QString>& language) {
    const std::optional<QString> code = normalizedLanguageCode(language);
    if (!code) {
        return std::nullopt;
    }
    // Only a hyphen separates the region, so pt_BR arrives here as pt_br. A code that the
    // recognizer does not list gives no hint instead of an error.
    return kestrune::languageFromRawValue(code->toStdString());
}

QCoro::Task<TranscriptionResult> ParakeetCoreMLEngine::transcribe(std::filesystem::path audioFile,
                                                                  std::optional<QString> language,
                                                                  std::stop_token stopToken) {
    const std::optional<kestrune::Language> hint = languageHint(language);
    const ContinuousClock::Instant start = clock_->now();

    std::optional<kestrune::ASRResult> recognized;
    std::exception_ptr failure;
    try {
        ParakeetModelManager& manager = modelManager();
        recognized = co_await manager.transcribe(std::move(audioFile), hint, std::move(stopToken));
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw userFacingError(failure);
    }
    const double elapsedSeconds = std::chrono::duration<double>(clock_->now() - start).count();

    // recognized holds a value from here on, because each way out of the try block without one has
    // thrown by now.
    const QString text = QString::fromStdString(recognized->text).trimmed();
    // Text of white space alone counts as no speech. This error is thrown outside userFacingError,
    // so it is not logged as a failure.
    if (text.isEmpty()) {
        throw TranscriptionError::transcriptionFailed(QString::fromUtf8(noSpeechMessage));
    }
    // The entry carries the length, confidence and times, but not the recognized text.
    qCInfo(lcParakeetEngine, "Parakeet transcribed %lld chars, confidence=%f, audio=%fs in %fs",
           static_cast<long long>(UnicodeTextSupport::graphemeCount(text)),
           static_cast<double>(recognized->confidence), recognized->duration, elapsedSeconds);

    TranscriptionQualityReport quality =
        TranscriptionQualityAnalyzer::analyze(text, text, language, elapsedSeconds);
    co_return TranscriptionResult(text, language, elapsedSeconds, language, std::nullopt,
                                  std::move(quality));
}

} // namespace velmora
