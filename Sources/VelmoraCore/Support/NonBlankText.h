#pragma once

#include <QString>

#include <optional>

namespace velmora {

// text trimmed of white space and line breaks; none when absent or when
// nothing is left.
inline std::optional<QString> nonBlankText(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace velmora
