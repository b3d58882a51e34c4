#pragma once

#include "VelmoraCore/Text/Insertion/AIContext.h"
#include "VelmoraCore/Text/Insertion/FrontmostAppContext.h"

#include <QString>

#include <optional>

namespace velmora {

// Where the user is working, as callers receive it: the frontmost
// application with its window title, the selected text and the focused
// field's other text, each trimmed and bounded in length.
struct AccessibilityContextCapture {
    std::optional<FrontmostAppContext> frontmostApp;
    std::optional<QString> selectedText;
    std::optional<QString> nearbyText;
    bool accessibilityTrusted = false;

    // The context offered to a language model. The selected text goes in
    // only with includeSelectedText, the application's name, identifier and
    // window title only with includeApplicationContext, the nearby text with
    // either; the clipboard content always, as given.
    AIContext aiContext(bool includeSelectedText, bool includeApplicationContext,
                        std::optional<QString> clipboardContent) const;

    bool operator==(const AccessibilityContextCapture&) const = default;
};

} // namespace velmora
