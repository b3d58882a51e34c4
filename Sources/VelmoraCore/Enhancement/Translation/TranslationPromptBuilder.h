#pragma once

#include <QString>

// The system prompt of a language-model translation.
namespace velmora::TranslationPromptBuilder {

// Five lines asking for a translation into the display name of
// targetLanguage, keeping meaning, tone, names, URLs, code and lists.
QString systemPrompt(const QString& targetLanguage);

} // namespace velmora::TranslationPromptBuilder
