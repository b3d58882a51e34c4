#pragma once

#include "VelmoraCore/Text/VoiceCommandFormatResult.h"

#include <QString>

// Applies the commands a user can speak while dictating: punctuation
// ("comma", "question mark", "new line", ...) and a final "press enter" or
// "hit enter" that asks for the text to be submitted.
//
// Spoken punctuation is converted only where it cannot be ordinary speech:
// at the very end of the dictation, or directly followed by another spoken
// command. "put a comma here" keeps its word.
namespace velmora::VoiceCommandFormatter {

// Pure; safe from any thread. With enabled false (or for a blank text) the
// result is the text trimmed of white space, without the submit flag.
VoiceCommandFormatResult format(const QString& text, bool enabled);

} // namespace velmora::VoiceCommandFormatter
