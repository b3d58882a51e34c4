/*
 * Produces a new library record from an existing one in a single pass: it finds the playable file,
 * validates it, awaits the injected transcription function and adds the trimmed text to the
 * history manager. The public method only hands copies of the members to a free coroutine, which
 * does the work and turns a missing file, an empty text or a refused add into an exception. The
 * new record carries the source's id and a summary of how the source was made.
 */
#include "HistoryRetranscriptionCoordinator.h"

#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionError.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"

namespace velmora {

namespace {

namespace fs = std::filesystem;

// Holds copies of what a run needs, so the coordinator may go away while the
// transcription is awaited.
QCoro::Task<TranscriptionRecord>
runRetranscription(TranscriptionHistoryManager& historyManager,
                   HistoryRetranscriptionCoordinator::TranscribeAudio transcribeAudio,
                   HistoryRetranscriptionCoordinator::Now now, TranscriptionRecord source,
                   HistoryRetranscriptionTarget target, std::stop_token stopToken) {
    // Looked up here even if canRetranscribe said yes before, since the audio may have gone by the
    // time the run starts.
    const std::optional<fs::path> audio = historyManager.playbackURL(source);
    if (!audio) {
        throw HistoryRetranscriptionError(HistoryRetranscriptionError::Case::audioUnavailable);
    }
    const TranscriptionAudioMetadata metadata =
        TranscriptionAudioValidator::validateForTranscription(
            *audio, TranscriptionAudioValidator::minimumDurationForTranscription);

    // Only the language is copied out of source, because its id, backend and model name are still
    // read after the await.
    auto transcribing = transcribeAudio(*audio, target, source.language, std::move(stopToken));
    const TranscriptionResult result = co_await std::move(transcribing);

    // Trimmed before the test, so an answer of spaces and line breaks counts as no speech and adds
    // no record.
    const QString text = result.text.trimmed();
    if (text.isEmpty()) {
        throw TranscriptionError::transcriptionFailed(
            AudioFileTranscriptionCoordinator::noSpeechDetectedText);
    }
    // With an engine answer of "de" and a source in "en" the record gets "de"; without an answer
    // it keeps "en". now() is called after the await, so the creation time is that of the finished
    // transcription.
    std::optional<TranscriptionRecord> added = historyManager.addRecord(
        text, std::nullopt, result.language ? result.language : source.language,
        metadata.durationSeconds, displayName(target.backend), target.modelName, std::nullopt,
        TranscriptQualityState::good, source.id,
        HistoryRetranscriptionCoordinator::revisionSummary(source), std::nullopt, false, now());
    if (!added) {
        throw HistoryRetranscriptionError(HistoryRetranscriptionError::Case::saveFailed);
    }
    // The move is needed because *added names a value inside the optional, which would otherwise
    // be copied.
    co_return std::move(*added);
}

} // namespace

// An empty now is replaced here, so the run can call it without a check.
HistoryRetranscriptionCoordinator::HistoryRetranscriptionCoordinator(
    TranscriptionHistoryManager& historyManager, TranscribeAudio transcribeAudio, Now now)
    : historyManager_(historyManager)
    , transcribeAudio_(std::move(transcribeAudio))
    , now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })) {}

bool HistoryRetranscriptionCoordinator::canRetranscribe(const TranscriptionRecord& record) const {
    return historyManager_.playbackURL(record).has_value();
}

// Not a coroutine itself: one would reach the members through this after resuming and so need the
// coordinator to stay alive.
QCoro::Task<TranscriptionRecord>
HistoryRetranscriptionCoordinator::retranscribe(TranscriptionRecord record,
                                                HistoryRetranscriptionTarget target,
                                                std::stop_token stopToken) const {
    return runRetranscription(historyManager_, transcribeAudio_, now_, std::move(record),
                              std::move(target), std::move(stopToken));
}

// A shown backend of "OpenAI" with the model "whisper-1" gives "Retranscribed from OpenAI using
// whisper-1"; an empty model name ends the text after the backend.
QString HistoryRetranscriptionCoordinator::revisionSummary(const TranscriptionRecord& source) {
    QString summary =
        QStringLiteral("Retranscribed from ") + displayedStoredBackend(source.backend);
    if (source.modelName && !source.modelName->isEmpty()) {
        summary += QStringLiteral(" using ") + *source.modelName;
    }
    return summary;
}

} // namespace velmora
