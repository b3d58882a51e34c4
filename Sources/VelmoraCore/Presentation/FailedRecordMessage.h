#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <QString>

#include <optional>

// What a failed library record keeps of its failure, written when the
// record is saved and read back wherever the record shows it (its row in the
// transcripts list, its detail), so that it reads there as it read in the
// recording pill: the same sentence, the same action, and the words of the
// error behind it for the detail.
namespace velmora::FailedRecordMessage {

// The text the record keeps: the words of the error behind the failure when
// the failure has them (they read back into the same failure, and keep the
// technical detail), otherwise its message; behind "Transcription failed: "
// unless the text already says so.
QString make(const RecordingFailure& failure);

// The failure a failed record keeps; none for a record that is not a failed
// one (no processingFailed state, or no stored text). A text that no failure
// or engine error reads back from shows as it is, without an action.
std::optional<RecordingFailure> failure(const TranscriptionRecord& record);

} // namespace velmora::FailedRecordMessage
