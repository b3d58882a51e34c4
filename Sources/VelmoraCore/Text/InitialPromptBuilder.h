#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {
class UserDefaultsStore;
}

// Composes the initial prompt that biases the Whisper decoder towards the
// user's vocabulary and what is on screen. Stateless; safe from any thread.
namespace velmora::InitialPromptBuilder {

// Tokens the prompt may take, and the characters one token is reckoned at.
inline constexpr qsizetype tokenBudget = 224;
inline constexpr qsizetype charactersPerTokenEstimate = 4;
// The prompt never has more user-perceived characters than this.
inline constexpr qsizetype characterBudget = tokenBudget * charactersPerTokenEstimate;

// The replacement texts (not the heard phrases) of the custom replacements
// stored in defaults, in Unicode scalar order ("Zurich" before "zurich").
// Empty when there are none or the stored data cannot be read.
QStringList learnedVocabularyTerms(const UserDefaultsStore& defaults);

// The vocabulary terms joined by ", ", then the present context pieces
// (application name, window title, selected text, nearby text) joined by
// ". ", the two parts joined by ". ". White space inside every piece is
// made single spaces, and a piece that repeats an earlier one of its part
// (ignoring letter case) is left out. A prompt over characterBudget is cut
// at a space and loses trailing spaces, commas and full stops, so the end of
// the context goes first. None when there is nothing to say.
std::optional<QString> build(const QStringList& vocabularyTerms,
                             const std::optional<QString>& applicationName,
                             const std::optional<QString>& windowTitle,
                             const std::optional<QString>& selectedText,
                             const std::optional<QString>& nearbyText);

} // namespace velmora::InitialPromptBuilder
