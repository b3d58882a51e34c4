/*
 * Converts completion sources to and from their text form, where agentMode becomes "agentMode".
 * Reading goes through the list of all sources, so a new source needs both a case here and an
 * entry there.
 */
#include "OnboardingCompletionSource.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(OnboardingCompletionSource source) {
    switch (source) {
    case OnboardingCompletionSource::liveRecording:
        return QStringLiteral("liveRecording");
    case OnboardingCompletionSource::commandMode:
        return QStringLiteral("commandMode");
    case OnboardingCompletionSource::agentMode:
        return QStringLiteral("agentMode");
    case OnboardingCompletionSource::manualFileTranscription:
        return QStringLiteral("manualFileTranscription");
    case OnboardingCompletionSource::watchFolderTranscription:
        return QStringLiteral("watchFolderTranscription");
    case OnboardingCompletionSource::historyRetranscription:
        return QStringLiteral("historyRetranscription");
    }
    // The switch has no default, which lets compilers warn about an unhandled source. A value
    // outside the enumeration must not get here, as reaching this line is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<OnboardingCompletionSource>
onboardingCompletionSourceFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allOnboardingCompletionSources, rawValue);
}

} // namespace velmora
