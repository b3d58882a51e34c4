#pragma once

#include <QString>

#include <optional>

// Fits the first letter of a dictated text to the text already in the
// focused field: a text inserted in the middle of a sentence starts in lower
// case, unless its first word looks like an acronym or the pronoun "I".
namespace velmora::SmartCapitalization {

// existingFieldText is the focused field's whole value (as captured, cut to
// 500 characters and "..." when longer), so the end of the field decides.
// The transcript is returned unchanged when the field is absent, empty or
// blank, or its last character other than spaces and tabs ends a sentence
// (".", "!", "?", ":" or a line break). Pure; safe from any thread.
QString apply(const QString& transcript, const std::optional<QString>& existingFieldText);

} // namespace velmora::SmartCapitalization
