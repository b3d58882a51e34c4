/*
 * Converts hotkey behaviours to and from their stored text, maps the legacy recording mode onto
 * them, and supplies their English labels and descriptions. The functions keep no state. Raw
 * values are a storage format and must stay stable, while the display texts can change without
 * touching stored settings.
 */
#include "HotkeyInteractionBehavior.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(HotkeyInteractionBehavior behavior) {
    switch (behavior) {
    case HotkeyInteractionBehavior::automatic:
        return QStringLiteral("automatic");
    case HotkeyInteractionBehavior::toggle:
        return QStringLiteral("toggle");
    case HotkeyInteractionBehavior::pushToTalk:
        return QStringLiteral("pushToTalk");
    case HotkeyInteractionBehavior::doubleTap:
        return QStringLiteral("doubleTap");
    }
    // Reached only if the enum holds a value outside its enumerators, which is undefined behaviour
    // here; convert stored text through hotkeyInteractionBehaviorFromRawValue instead of casting.
    Q_UNREACHABLE();
    return {};
}

std::optional<HotkeyInteractionBehavior>
hotkeyInteractionBehaviorFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allHotkeyInteractionBehaviors, rawValue);
}

HotkeyInteractionBehavior hotkeyInteractionBehaviorFromLegacyRecordingMode(
    const std::optional<QString>& legacyRecordingMode) {
    // An empty optional equals neither text, so a missing mode falls through to automatic. The
    // comparison is case-sensitive: "push" gives pushToTalk, but "Push" gives automatic.
    if (legacyRecordingMode == QStringLiteral("push")) {
        return HotkeyInteractionBehavior::pushToTalk;
    }
    if (legacyRecordingMode == QStringLiteral("toggle")) {
        return HotkeyInteractionBehavior::toggle;
    }
    return HotkeyInteractionBehavior::automatic;
}

// Labels differ from raw values, as pushToTalk shows "Hold", so they must not be stored or parsed.
QString displayName(HotkeyInteractionBehavior behavior) {
    switch (behavior) {
    case HotkeyInteractionBehavior::automatic:
        return QStringLiteral("Hold or Toggle");
    case HotkeyInteractionBehavior::toggle:
        return QStringLiteral("Toggle");
    case HotkeyInteractionBehavior::pushToTalk:
        return QStringLiteral("Hold");
    case HotkeyInteractionBehavior::doubleTap:
        return QStringLiteral("Double Tap");
    }
    Q_UNREACHABLE();
    return {};
}

QString activationDescription(HotkeyInteractionBehavior behavior) {
    switch (behavior) {
    case HotkeyInteractionBehavior::automatic:
        return QStringLiteral("Auto-detects: tap to toggle, or hold to dictate while pressed.");
    case HotkeyInteractionBehavior::toggle:
        return QStringLiteral("Tap to start recording, tap again to stop.");
    case HotkeyInteractionBehavior::pushToTalk:
        return QStringLiteral("Records only while you hold the keys.");
    case HotkeyInteractionBehavior::doubleTap:
        return QStringLiteral("Tap the keys twice quickly to start or stop.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
