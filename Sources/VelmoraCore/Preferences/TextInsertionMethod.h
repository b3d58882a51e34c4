#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// How transcribed text reaches the application that has focus. Persisted by
// its raw value under "textInsertionMethod".
enum class TextInsertionMethod {
    automatic,
    clipboardShortcut,
};

// Every method, in the order the settings list them.
inline constexpr std::array allTextInsertionMethods{
    TextInsertionMethod::automatic,
    TextInsertionMethod::clipboardShortcut,
};

QString toRawValue(TextInsertionMethod method);
std::optional<TextInsertionMethod> textInsertionMethodFromRawValue(const QString& rawValue);

// The stable identifier of a method in lists; equal to its raw value.
QString id(TextInsertionMethod method);
QString title(TextInsertionMethod method);
QString detail(TextInsertionMethod method);

} // namespace velmora
