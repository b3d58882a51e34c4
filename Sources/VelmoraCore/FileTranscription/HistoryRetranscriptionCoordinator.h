#pragma once

#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

class TranscriptionHistoryManager;

// Transcribes the audio of one library item again with a chosen target and
// adds the outcome as a new record that points back to its source; the
// source is never changed. Owns no engine: the caller's transcription
// function builds one for the target, transcribes and cleans the text. Main
// thread only; the library manager must outlive every run.
class HistoryRetranscriptionCoordinator {
public:
    using TranscribeAudio = std::function<QCoro::Task<TranscriptionResult>(
        std::filesystem::path audioFile, HistoryRetranscriptionTarget target,
        std::optional<QString> language, std::stop_token stopToken)>;
    using Now = std::function<QDateTime()>;

    // now gives the new record's creation time (the current time when empty).
    HistoryRetranscriptionCoordinator(TranscriptionHistoryManager& historyManager,
                                      TranscribeAudio transcribeAudio, Now now = {});

    // The library manager finds playable audio for the record.
    bool canRetranscribe(const TranscriptionRecord& record) const;

    // Finds the record's audio (through its source chain when it names
    // none), validates it (at least one frame, at least 0.1 s), transcribes
    // it in the record's language and adds one derived record: the trimmed
    // text, the engine's language else the record's, the validated
    // duration, the target's backend name and model, no audio of its own,
    // quality "good" and the summary "Retranscribed from <backend>[ using
    // <model>]" of the source. Nothing is written before that add. Throws
    // HistoryRetranscriptionError audioUnavailable, the validator's errors,
    // the transcription's errors unchanged, and TranscriptionError
    // transcriptionFailed("No speech detected") for an empty text.
    QCoro::Task<TranscriptionRecord> retranscribe(TranscriptionRecord record,
                                                  HistoryRetranscriptionTarget target,
                                                  std::stop_token stopToken = {}) const;

    // "Retranscribed from " and the record's backend, then " using " and its
    // model name when that is present and not empty.
    static QString revisionSummary(const TranscriptionRecord& source);

private:
    TranscriptionHistoryManager& historyManager_;
    TranscribeAudio transcribeAudio_;
    Now now_;
};

} // namespace velmora
