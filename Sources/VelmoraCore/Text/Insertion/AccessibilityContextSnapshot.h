#pragma once

#include "VelmoraCore/Text/Insertion/FrontmostAppContext.h"

#include <QString>

#include <optional>

namespace velmora {

// What an accessibility context source reads from the desktop in one go,
// before the provider shapes it into a capture.
struct AccessibilityContextSnapshot {
    bool accessibilityTrusted = false;
    // Without its window title: that comes separately.
    std::optional<FrontmostAppContext> frontmostApp;
    std::optional<QString> windowTitle;
    std::optional<QString> selectedText;
    // The focused element's own text.
    std::optional<QString> nearbyText;

    bool operator==(const AccessibilityContextSnapshot&) const = default;
};

} // namespace velmora
