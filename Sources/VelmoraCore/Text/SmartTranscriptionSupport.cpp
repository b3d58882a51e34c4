/*
 * Chains VoiceCommandFormatter and TextProcessor, taking only the custom replacements from the
 * caller's options.
 */
#include "SmartTranscriptionSupport.h"

#include "VelmoraCore/Text/TextProcessor.h"
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

namespace velmora::SmartTranscriptionSupport {

QString applyLocalCleanup(const QString& text, const TextProcessingOptions& processingOptions) {
    // Commands are applied first, so that capitalisation and punctuation work on the text the
    // commands leave behind.
    const VoiceCommandFormatResult formatted = VoiceCommandFormatter::format(text, true);
    const TextProcessingOptions fullCleanup{
        .removeFillerWords = true,
        .autoCapitalize = true,
        .autoPunctuate = true,
        .customReplacements = processingOptions.customReplacements,
    };
    return TextProcessor::process(formatted.text, fullCleanup);
}

} // namespace velmora::SmartTranscriptionSupport
