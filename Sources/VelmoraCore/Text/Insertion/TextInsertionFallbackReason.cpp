/*
 * Builds the reasons for leaving a text on the clipboard and words them for the user. The factory
 * functions set the kind and, where the sentence names applications, the targets;
 * userFacingDetail() and completionAction() then switch on the kind. The sentences share the
 * opening held in copiedPrefix, which is how isCopyDetail() recognises them later from the text
 * alone.
 */
#include "TextInsertionFallbackReason.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <utility>

namespace velmora {
namespace {

// "Copied to clipboard: <cause>. Press Ctrl+V to paste."
QString copiedBecause(const QString& cause) {
    // The cause is placed after a colon and followed by a full stop, so it is passed without
    // closing punctuation: "Copied to clipboard: your desktop could not start remote input. Press
    // Ctrl+V to paste."
    return TextInsertionFallbackReason::copiedPrefix + QStringLiteral(": ") + cause +
           QStringLiteral(". Press Ctrl+V to paste.");
}

} // namespace

TextInsertionFallbackReason TextInsertionFallbackReason::targetApplicationChanged(
    std::optional<TextInsertionTargetSnapshot> expected,
    std::optional<TextInsertionTargetSnapshot> actual) {
    // Both targets have the same type, so exchanging them would compile and silently reverse
    // "from" and "to" in the sentence.
    return {Kind::targetApplicationChanged, std::move(expected), std::move(actual)};
}

TextInsertionFallbackReason TextInsertionFallbackReason::autoPasteDisabled() {
    return {Kind::autoPasteDisabled, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::accessibilityUnavailable() {
    return {Kind::accessibilityUnavailable, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::focusedTextFieldUnavailable() {
    return {Kind::focusedTextFieldUnavailable, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::noKeystrokeRoad() {
    return {Kind::noKeystrokeRoad, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::keystrokesRefused() {
    return {Kind::keystrokesRefused, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::remoteInputFailed() {
    return {Kind::remoteInputFailed, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::targetWindowNotActivated(
    std::optional<TextInsertionTargetSnapshot> expected) {
    return {Kind::targetWindowNotActivated, std::move(expected), std::nullopt};
}

std::optional<QString> TextInsertionFallbackReason::userFacingDetail() const {
    switch (kind) {
    case Kind::targetApplicationChanged: {
        // Either target may be absent, for instance when the planner had no original target. With
        // only an actual target named Editor, the sentence reads "focus moved from the original
        // app to Editor."
        const QString from =
            expected ? expected->displayName() : QStringLiteral("the original app");
        const QString to = actual ? actual->displayName() : QStringLiteral("another app");
        return QStringLiteral("Copied to clipboard because focus moved from ") + from +
               QStringLiteral(" to ") + to + QStringLiteral(".");
    }
    case Kind::autoPasteDisabled:
        // Sentences written out in full, like this one, must keep the exact wording of
        // copiedPrefix at their start, or isCopyDetail() would no longer match them.
        return QStringLiteral("Copied to clipboard. Press Ctrl+V to paste it where you want.");
    case Kind::accessibilityUnavailable:
        return QStringLiteral("Copied to clipboard because paste access is not enabled yet.");
    case Kind::focusedTextFieldUnavailable:
        return QStringLiteral(
            "Copied to clipboard because the focused field did not accept direct insertion.");
    case Kind::noKeystrokeRoad:
        return copiedBecause(AppBranding::displayName +
                             QStringLiteral(" cannot type into the focused app here"));
    case Kind::keystrokesRefused:
        return copiedBecause(QStringLiteral("your desktop did not let ") +
                             AppBranding::displayName + QStringLiteral(" type into other apps"));
    case Kind::remoteInputFailed:
        return copiedBecause(QStringLiteral("your desktop could not start remote input"));
    case Kind::targetWindowNotActivated: {
        const QString target =
            expected ? expected->displayName() : QStringLiteral("the original app");
        return QStringLiteral("Copied to clipboard because ") + target +
               QStringLiteral(" could not be brought to the front.");
    }
    }
    // Each kind returns above. Q_UNREACHABLE lets the compiler assume this point is not reached,
    // so a new Kind needs its own case here and in completionAction() before it is used.
    Q_UNREACHABLE();
    return std::nullopt;
}

QString TextInsertionFallbackReason::completionAction() const {
    switch (kind) {
    // With auto-paste off a copy is the expected result, so the title does not mention pasting.
    // The other kinds mean that a paste did not happen.
    case Kind::autoPasteDisabled:
        return QStringLiteral("Copied");
    case Kind::targetApplicationChanged:
    case Kind::accessibilityUnavailable:
    case Kind::focusedTextFieldUnavailable:
    case Kind::noKeystrokeRoad:
    case Kind::keystrokesRefused:
    case Kind::remoteInputFailed:
    case Kind::targetWindowNotActivated:
        return QStringLiteral("Copied instead of pasted");
    }
    Q_UNREACHABLE();
    return {};
}

bool TextInsertionFallbackReason::isCopyDetail(const QString& detail) {
    // A case-sensitive test of the beginning only: an empty detail gives false, and any other text
    // opening with the same words gives true.
    return detail.startsWith(copiedPrefix);
}

} // namespace velmora
