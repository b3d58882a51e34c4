/*
 * Assembles the system prompt that makes the engine translate rather than clean up.
 */
#include "TranslationPromptBuilder.h"

#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"

namespace velmora::TranslationPromptBuilder {

QString systemPrompt(const QString& targetLanguage) {
    // The prompt names the language in words, so "de" reads as "German"; a code outside the
    // catalogue appears in upper case instead.
    return QStringLiteral("You are a translation assistant for dictated text.\n"
                          "Translate the user's transcription into ") +
           TranslationLanguageCatalog::displayName(targetLanguage) +
           QStringLiteral(".\nPreserve meaning, tone, names, URLs, code, and list structure.\n"
                          "Fix obvious transcription noise only when needed for a natural "
                          "translation.\n"
                          "Output ONLY the translated text.");
}

} // namespace velmora::TranslationPromptBuilder
