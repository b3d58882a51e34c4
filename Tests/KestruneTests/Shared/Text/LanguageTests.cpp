/*
 * Ties the language list to its codes and scripts: each code must convert both ways, and each
 * language must report the script that its place in the list implies.
 */
#include "Kestrune/Shared/Text/Language.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(LanguageTests, CodesAndScriptsInDeclarationOrder) {
    const std::string codes[] = {"en", "es", "fr", "de", "it", "pt", "ro", "nl", "da", "sv",
                                 "fi", "hu", "et", "lv", "lt", "mt", "pl", "cs", "sk", "sl",
                                 "hr", "bs", "ru", "uk", "be", "bg", "sr", "el"};
    // The loop below indexes `codes` by position, so a length mismatch has to stop the test here.
    ASSERT_EQ(allLanguages.size(), std::size(codes));
    for (std::size_t index = 0; index < allLanguages.size(); ++index) {
        const Language language = allLanguages[index];
        EXPECT_EQ(toRawValue(language), codes[index]);
        EXPECT_EQ(languageFromRawValue(codes[index]), language);
        // Positions 0 to 21 are Latin, 22 to 26 Cyrillic and 27 Greek; a language inserted in the
        // middle shifts these bounds.
        const Script expected = index >= 27   ? Script::greek
                                : index >= 22 ? Script::cyrillic
                                              : Script::latin;
        EXPECT_EQ(script(language), expected) << codes[index];
    }
    EXPECT_EQ(script(Language::serbian), Script::cyrillic);
    EXPECT_EQ(script(Language::maltese), Script::latin);
}

TEST(LanguageTests, OnlyExactCodesMakeALanguage) {
    EXPECT_EQ(languageFromRawValue("en"), Language::english);
    // Case, blanks and region suffixes are not normalised away before the lookup.
    for (const char* text : {"EN", "ja", "en ", "", "eng", "en-US"}) {
        EXPECT_FALSE(languageFromRawValue(text)) << text;
    }
}

} // namespace
} // namespace kestrune
