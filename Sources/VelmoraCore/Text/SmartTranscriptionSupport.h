#pragma once

#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QString>

namespace velmora::SmartTranscriptionSupport {

// The local clean-up that stands in for the Smart mode's language model when
// no provider is available: spoken commands applied (any submit command is
// dropped), then the full clean-up with filler removal, capitalisation and
// trailing punctuation on whatever processingOptions say, and with its
// custom replacements. Pure; safe from any thread.
QString applyLocalCleanup(const QString& text, const TextProcessingOptions& processingOptions);

} // namespace velmora::SmartTranscriptionSupport
