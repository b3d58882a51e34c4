/*
 * Pure functions that turn permission flags, a hotkey, a mode id and a test result into display
 * text. They keep no state, so the same arguments give the same result.
 */
#include "OnboardingReadyRules.h"

#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

namespace velmora::OnboardingReadyRules {

QList<Pill> setupPills(bool accessibilityGranted, bool inputMonitoringGranted,
                       const QString& hotkeyDisplayString, const QUuid& mode) {
    // The list has four pills in any case; a missing permission swaps a pill for its fallback and
    // does not remove it. Without input monitoring the hotkey text is left out altogether.
    return {
        {QStringLiteral("mic.fill"), QStringLiteral("Mic ready")},
        accessibilityGranted
            ? Pill{QStringLiteral("cursorarrow.rays"), QStringLiteral("Insert ready")}
            : Pill{QStringLiteral("doc.on.clipboard"), QStringLiteral("Clipboard fallback")},
        inputMonitoringGranted
            ? Pill{QStringLiteral("keyboard"), hotkeyDisplayString}
            : Pill{QStringLiteral("menubar.rectangle"), QStringLiteral("Record from app")},
        {QStringLiteral("brain"), readyModeLabel(mode)},
    };
}

QString readyModeLabel(const QUuid& mode) {
    if (mode == BuiltInModes::smart().id) {
        return QStringLiteral("Smart mode");
    }
    if (mode == BuiltInModes::voice().id) {
        return QStringLiteral("Voice mode");
    }
    return QStringLiteral("Mode set");
}

std::optional<QString> firstDictationPreview(const std::optional<QString>& verifiedPreview) {
    if (!verifiedPreview) {
        return std::nullopt;
    }
    // Text such as "  hello " becomes "hello", while a string of spaces counts as no preview, so
    // the caller has one empty case to handle.
    QString trimmed = verifiedPreview->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace velmora::OnboardingReadyRules
