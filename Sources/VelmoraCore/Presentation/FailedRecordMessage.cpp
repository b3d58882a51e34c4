/*
 * Writes a failure into the one text a library record keeps, and reads that text back through the
 * engine table first and the general message reader second.
 */
#include "FailedRecordMessage.h"

#include "VelmoraCore/Presentation/EngineFailureTable.h"

namespace velmora::FailedRecordMessage {

namespace {

const QString failedPrefix = QStringLiteral("Transcription failed: ");

} // namespace

QString make(const RecordingFailure& failure) {
    const QString text = failure.technicalDetail().value_or(failure.message());
    return text.contains(QStringLiteral("transcription failed"), Qt::CaseInsensitive)
               ? text
               : failedPrefix + text;
}

std::optional<RecordingFailure> failure(const TranscriptionRecord& record) {
    if (record.qualityState() != TranscriptQualityState::processingFailed ||
        !record.revisionSummary) {
        return std::nullopt;
    }
    const QString& stored = *record.revisionSummary;
    const QString unprefixed =
        stored.startsWith(failedPrefix) ? stored.mid(failedPrefix.size()) : stored;
    // make leaves out the prefix when the text already says "transcription failed". An error whose
    // own words begin with the prefix would lose part of its frame by the cut, so the stored text
    // is tried too.
    for (const QString& text : {unprefixed, stored}) {
        if (std::optional<RecordingFailure> engineFailure = EngineFailureTable::failure(text)) {
            return engineFailure;
        }
    }
    return RecordingFailure::fromMessage(unprefixed);
}

} // namespace velmora::FailedRecordMessage
