#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Whether a meeting's optional text (a summary, an owner, a due date) has
// anything to show.
inline bool isPresent(const std::optional<QString>& text) {
    return text.has_value() && !text->isEmpty();
}

} // namespace velmora
