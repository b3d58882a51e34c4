#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <QString>

#include <optional>

// The failures that the on-device engines' own errors become for the user.
// Those errors speak in file paths and library terms ("Failed to load
// whisper model at: /…/ggml-small.bin"); each row of the table recognises one
// of them by its description and names what happened in a sentence, with the
// settings place that fixes it. The description itself stays with the
// failure as its technical detail, for the transcript detail and the log.
//
// Errors are read by their description because that is all that is left of
// them once an engine has wrapped them, and all that a failed library record
// keeps; the frames come from the error types themselves.
namespace velmora::EngineFailureTable {

// The failure for an engine error's description, with that description as
// its technical detail; none for a description no row knows.
std::optional<RecordingFailure> failure(const QString& description);

// "The <model> model could not be loaded.", leading to the model's row in
// Dictation Settings: a model whisper.cpp would not load, now or before.
RecordingFailure whisperModelNotLoaded(const WhisperModel& model);

} // namespace velmora::EngineFailureTable
