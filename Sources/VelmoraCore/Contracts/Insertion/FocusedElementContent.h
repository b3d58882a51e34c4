#pragma once

#include <QString>

#include <optional>

namespace velmora {

// What the focused element of an application shows through the
// accessibility interface. An element that is not text (a button, a slider)
// has neither.
struct FocusedElementContent {
    // The element's whole text.
    std::optional<QString> text;
    // The part of it that is selected; none without a selection.
    std::optional<QString> selectedText;

    bool operator==(const FocusedElementContent&) const = default;
};

} // namespace velmora
