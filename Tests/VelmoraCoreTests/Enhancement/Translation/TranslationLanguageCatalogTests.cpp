/*
 * Pins the languages offered for translation: their codes and names in order, the lookup of a name
 * by its code, and the prompt that carries such a name.
 */
#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"
#include "VelmoraCore/Enhancement/Translation/TranslationPromptBuilder.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranslationLanguageCatalogTests, TwentyLanguagesEnglishFirst) {
    QStringList codes;
    QStringList names;
    for (const TranslationLanguageCatalog::Language& language :
         TranslationLanguageCatalog::supportedLanguages()) {
        codes.append(language.code);
        names.append(language.name);
    }
    // Joining each list into one string checks order and count at once. The two strings must stay
    // in step: "en" stands first as English does, "uk" last as Ukrainian does.
    EXPECT_EQ(codes.join(' '), QStringLiteral("en es fr de it pt nl ja ko zh ar ru tr pl sv da no "
                                              "fi hi uk"));
    EXPECT_EQ(
        names.join(' '),
        QStringLiteral("English Spanish French German Italian Portuguese Dutch Japanese "
                       "Korean Chinese Arabic Russian Turkish Polish Swedish Danish Norwegian "
                       "Finnish Hindi Ukrainian"));
}

TEST(TranslationLanguageCatalogTests, DisplayNamesIgnoreCaseButNotBlanks) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // An unknown code comes back in upper case, so "xx" gives "XX". Blanks are not trimmed: " de"
    // is unknown and gives " DE", blank included. An empty code gives an empty name.
    const Case cases[] = {
        {"de", "German"}, {"DE", "German"}, {"Uk", "Ukrainian"},
        {" de", " DE"},   {"xx", "XX"},     {"", ""},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TranslationLanguageCatalog::displayName(QLatin1String(testCase.code)),
                  QLatin1String(testCase.expected))
            << '"' << testCase.code << '"';
    }
}

TEST(TranslationLanguageCatalogTests, PromptNamesTheTargetLanguage) {
    // The code "ja" must appear as "Japanese". The prompt is compared whole, line breaks included.
    EXPECT_EQ(TranslationPromptBuilder::systemPrompt(QStringLiteral("ja")),
              QStringLiteral("You are a translation assistant for dictated text.\n"
                             "Translate the user's transcription into Japanese.\n"
                             "Preserve meaning, tone, names, URLs, code, and list structure.\n"
                             "Fix obvious transcription noise only when needed for a natural "
                             "translation.\n"
                             "Output ONLY the translated text."));
}

} // namespace
} // namespace velmora
