/*
 * Maps capabilities to their text names and back. The switch supplies the names, and the reverse
 * lookup works over allAppDistributionCapabilities, so a new capability needs an entry in both.
 */
#include "AppDistributionCapability.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(AppDistributionCapability capability) {
    using enum AppDistributionCapability;
    // Without a default case, the compiler can warn when a new enumerator has no name here.
    switch (capability) {
    case basicDictation:
        return QStringLiteral("basicDictation");
    case localTranscription:
        return QStringLiteral("localTranscription");
    case meetingImport:
        return QStringLiteral("meetingImport");
    case liveMeetingMicCapture:
        return QStringLiteral("liveMeetingMicCapture");
    case systemAudioCapture:
        return QStringLiteral("systemAudioCapture");
    case historyExport:
        return QStringLiteral("historyExport");
    case autoPaste:
        return QStringLiteral("autoPaste");
    case perAppRules:
        return QStringLiteral("perAppRules");
    case agentMode:
        return QStringLiteral("agentMode");
    case globalHotkeyEventTap:
        return QStringLiteral("globalHotkeyEventTap");
    case watchFolder:
        return QStringLiteral("watchFolder");
    case urlAutomation:
        return QStringLiteral("urlAutomation");
    case managedFasterWhisperRuntime:
        return QStringLiteral("managedFasterWhisperRuntime");
    case finderExtension:
        return QStringLiteral("finderExtension");
    case hostedCloudTranscription:
        return QStringLiteral("hostedCloudTranscription");
    case appleSignIn:
        return QStringLiteral("appleSignIn");
    }
    // Reached only with a value outside the enumeration, such as a bad cast, and then the
    // behaviour is undefined; the return below is no fallback to count on.
    Q_UNREACHABLE();
    return {};
}

// The result is optional because the text may match no capability. Callers must handle none, for
// instance for a name that a different build wrote.
std::optional<AppDistributionCapability>
appDistributionCapabilityFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allAppDistributionCapabilities, rawValue);
}

} // namespace velmora
