#pragma once

#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"

#include <QString>

#include <optional>
#include <variant>

namespace velmora {

// What is done with a finished text: pasted into the target application,
// only copied to the clipboard (with the reason the user is shown), or
// nothing.
struct TextInsertionPlan {
    struct Copy {
        QString text;
        TextInsertionFallbackReason reason;
        bool operator==(const Copy&) const = default;
    };
    struct Paste {
        QString text;
        // The clipboard's text when the plan was made, kept only when the
        // clipboard is to be restored.
        std::optional<QString> restoreClipboard;
        bool restoreClipboardAfterPaste = false;
        bool submitAfterPaste = false;
        bool operator==(const Paste&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    std::variant<Copy, Paste, None> action = None{};

    static TextInsertionPlan copy(QString text, TextInsertionFallbackReason reason);
    static TextInsertionPlan paste(QString text, std::optional<QString> restoreClipboard,
                                   bool restoreClipboardAfterPaste, bool submitAfterPaste);
    static TextInsertionPlan none();

    // The action when it is of that kind, else null.
    const Copy* asCopy() const { return std::get_if<Copy>(&action); }
    const Paste* asPaste() const { return std::get_if<Paste>(&action); }
    bool isNone() const { return std::holds_alternative<None>(action); }

    bool operator==(const TextInsertionPlan&) const = default;
};

} // namespace velmora
