#pragma once

#include <QString>

#include <optional>

namespace velmora {

// What the frontmost application offers a language model beside the
// transcript, captured as the mode's context switches allow.
struct AIContext {
    // Text selected in the focused application.
    std::optional<QString> selectedText;
    // The frontmost application.
    std::optional<QString> applicationName;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> windowTitle;
    // Text of the focused element around the insertion point.
    std::optional<QString> nearbyText;
    std::optional<QString> clipboardContent;

    // The context block of a prompt: "\n\nContext:\n" and one line per field
    // that has something to say, values inserted as they are; the empty text
    // when no field has. An application name counts when present, also when
    // empty; the other fields only when non-empty.
    QString contextPrompt() const;

    bool operator==(const AIContext&) const = default;
};

} // namespace velmora
