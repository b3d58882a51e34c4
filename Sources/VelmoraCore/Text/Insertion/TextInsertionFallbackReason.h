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
        // The program may not send keystrokes to other applications.
        accessibilityUnavailable,
        focusedTextFieldUnavailable,
    };

    Kind kind = Kind::autoPasteDisabled;
    // For targetApplicationChanged: where the text was meant to go and what
    // was frontmost instead. Absent for the other kinds.
    std::optional<TextInsertionTargetSnapshot> expected;
    std::optional<TextInsertionTargetSnapshot> actual;

    static TextInsertionFallbackReason
    targetApplicationChanged(std::optional<TextInsertionTargetSnapshot> expected,
                             std::optional<TextInsertionTargetSnapshot> actual);
    static TextInsertionFallbackReason autoPasteDisabled();
    static TextInsertionFallbackReason accessibilityUnavailable();
    static TextInsertionFallbackReason focusedTextFieldUnavailable();

    // The sentence the user is shown; every reason has one.
    std::optional<QString> userFacingDetail() const;
    // The short title of the completion summary.
    QString completionAction() const;

    bool operator==(const TextInsertionFallbackReason&) const = default;
};

} // namespace velmora
