#pragma once

#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QString>

#include <optional>

namespace velmora {

// Why a text was only copied to the clipboard instead of pasted.
struct TextInsertionFallbackReason {
    enum class Kind {
        // The frontmost application is not the one the text was meant for.
        targetApplicationChanged,
        autoPasteDisabled,
        // The program may not send keystrokes to other applications. Linux
        // grants nothing of the kind: a desktop that offers no way to type
        // gives noKeystrokeRoad instead.
        accessibilityUnavailable,
        focusedTextFieldUnavailable,
        // A paste was planned, but no keystroke road reached the focused
        // window (none offered, or each failed).
        noKeystrokeRoad,
        // The desktop or the user refused to let the program type into
        // other applications.
        keystrokesRefused,
        // The desktop could not start remote input (its portal failed, went
        // away or did not answer in time); the next paste asks again.
        remoteInputFailed,
        // The target's window did not come to the front in time, so no
        // keystroke was sent.
        targetWindowNotActivated,
    };

    Kind kind = Kind::autoPasteDisabled;
    // For targetApplicationChanged: where the text was meant to go and what
    // was frontmost instead; for targetWindowNotActivated: the target whose
    // window stayed behind (expected only). Absent for the other kinds.
    std::optional<TextInsertionTargetSnapshot> expected;
    std::optional<TextInsertionTargetSnapshot> actual;

    static TextInsertionFallbackReason
    targetApplicationChanged(std::optional<TextInsertionTargetSnapshot> expected,
                             std::optional<TextInsertionTargetSnapshot> actual);
    static TextInsertionFallbackReason autoPasteDisabled();
    static TextInsertionFallbackReason accessibilityUnavailable();
    static TextInsertionFallbackReason focusedTextFieldUnavailable();
    static TextInsertionFallbackReason noKeystrokeRoad();
    static TextInsertionFallbackReason keystrokesRefused();
    static TextInsertionFallbackReason remoteInputFailed();
    static TextInsertionFallbackReason
    targetWindowNotActivated(std::optional<TextInsertionTargetSnapshot> expected);

    // Every detail a reason gives begins so.
    static inline const QString copiedPrefix = QStringLiteral("Copied to clipboard");

    // The sentence the user is shown; every reason has one, the same
    // wherever it is shown.
    std::optional<QString> userFacingDetail() const;
    // The short title of the completion summary.
    QString completionAction() const;
    // Whether a detail is one a reason gives, that is whether a completion
    // showing it left the text on the clipboard only.
    static bool isCopyDetail(const QString& detail);

    bool operator==(const TextInsertionFallbackReason&) const = default;
};

} // namespace velmora
