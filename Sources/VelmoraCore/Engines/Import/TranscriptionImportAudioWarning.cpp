/*
 * Maps each import warning to the text it is stored as and back. The reverse lookup works from the
 * list of all warnings, so a new enumerator must be added to that list as well as to the switch to
 * be read back.
 */
#include "TranscriptionImportAudioWarning.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(TranscriptionImportAudioWarning warning) {
    switch (warning) {
    // These texts are in stored data; changing one makes earlier values unreadable.
    case TranscriptionImportAudioWarning::stereoSourceWillBeMixedToMono:
        return QStringLiteral("stereoSourceWillBeMixedToMono");
    case TranscriptionImportAudioWarning::silentChannelDetected:
        return QStringLiteral("silentChannelDetected");
    case TranscriptionImportAudioWarning::channelImbalanceDetected:
        return QStringLiteral("channelImbalanceDetected");
    case TranscriptionImportAudioWarning::longSilenceDetected:
        return QStringLiteral("longSilenceDetected");
    case TranscriptionImportAudioWarning::lowSpeechCoverageDetected:
        return QStringLiteral("lowSpeechCoverageDetected");
    case TranscriptionImportAudioWarning::clippingDetected:
        return QStringLiteral("clippingDetected");
    case TranscriptionImportAudioWarning::lowVolumeDetected:
        return QStringLiteral("lowVolumeDetected");
    }
    // Reached only by a value outside the enum, which callers must not pass.
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionImportAudioWarning>
transcriptionImportAudioWarningFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allTranscriptionImportAudioWarnings, rawValue);
}

} // namespace velmora
