#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// A problem found in an imported recording before it is transcribed. Stored
// and encoded as its raw value.
enum class TranscriptionImportAudioWarning {
    stereoSourceWillBeMixedToMono,
    silentChannelDetected,
    channelImbalanceDetected,
    longSilenceDetected,
    lowSpeechCoverageDetected,
    clippingDetected,
    lowVolumeDetected,
};

inline constexpr std::array allTranscriptionImportAudioWarnings{
    TranscriptionImportAudioWarning::stereoSourceWillBeMixedToMono,
    TranscriptionImportAudioWarning::silentChannelDetected,
    TranscriptionImportAudioWarning::channelImbalanceDetected,
    TranscriptionImportAudioWarning::longSilenceDetected,
    TranscriptionImportAudioWarning::lowSpeechCoverageDetected,
    TranscriptionImportAudioWarning::clippingDetected,
    TranscriptionImportAudioWarning::lowVolumeDetected,
};

QString toRawValue(TranscriptionImportAudioWarning warning);
// Matches the raw values exactly; any other text yields nothing.
std::optional<TranscriptionImportAudioWarning>
transcriptionImportAudioWarningFromRawValue(const QString& rawValue);

} // namespace velmora
