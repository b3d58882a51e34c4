/*
 * Pins the language list offered for Whisper and the flag drawn beside each entry. Flags are
 * compared as UTF-8 byte sequences converted to QString, so the result does not depend on the
 * encoding of the source file.
 */
#include "VelmoraCore/Engines/Selection/WhisperLanguageCatalog.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace WhisperLanguageCatalog;

TEST(WhisperLanguageCatalogTests, TwentyOneLanguagesStartingWithAutomaticDetection) {
    const auto& list = languages();
    // The count includes the "auto" entry, leaving twenty actual languages; stopping here also
    // keeps the positions below valid.
    ASSERT_EQ(list.size(), 21);
    EXPECT_EQ(list.first(), (Language{"auto", "Auto-detect"}));
    EXPECT_EQ(list.at(1), (Language{"en", "English"}));
    EXPECT_EQ(list.at(6), (Language{"pt", "Portuguese"}));
    EXPECT_EQ(list.last(), (Language{"uk", "Ukrainian"}));
}

TEST(WhisperLanguageCatalogTests, FlagsUseRegionalIndicatorsAndTheGlobeOtherwise) {
    const QString globe = QString::fromUtf8("\xf0\x9f\x8c\x90");
    const struct {
        const char* code;
        QString flag;
    } cases[] = {
        {"EN", QString::fromUtf8("\xf0\x9f\x87\xac\xf0\x9f\x87\xa7")}, // G B
        {"pt", QString::fromUtf8("\xf0\x9f\x87\xa7\xf0\x9f\x87\xb7")}, // B R
        {"uk", QString::fromUtf8("\xf0\x9f\x87\xba\xf0\x9f\x87\xa6")}, // U A
        {"auto", globe},
        {"xx", globe},
        {"", globe},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.code);
        EXPECT_EQ(flag(testCase.code), testCase.flag);
    }
    for (const auto& language : languages()) {
        SCOPED_TRACE(language.code.toStdString());
        // QString counts UTF-16 units: a flag is two regional indicators of two units each, 4 in
        // all, while the globe is a single character of 2. A listed language without a flag of its
        // own would show up here as 2.
        EXPECT_EQ(flag(language.code).size(), language.code == "auto" ? 2 : 4);
    }
}

} // namespace
} // namespace velmora
