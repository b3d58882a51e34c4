/*
 * Tables of raw language settings check two functions: one turns a setting into an optional
 * language code, the other decides whether a setting means English.
 */
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using namespace TranscriptionLanguageResolver;

// Surrounding whitespace is dropped before the setting is judged, and what is then empty or
// exactly "auto" gives nullopt. The match is case-sensitive: "Auto" passes through as a code.
TEST(TranscriptionLanguageResolverTests, SelectedLanguageResolvesToCodeOrAutomatic) {
    const struct {
        QString selected;
        std::optional<QString> resolved;
    } cases[] = {
        {" auto \n", std::nullopt}, {"", std::nullopt}, {" \t", std::nullopt}, {" de ", "de"},
        {"Auto", "Auto"},           {"en-US", "en-US"}, {"pt_BR", "pt_BR"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.selected.toStdString());
        EXPECT_EQ(resolvedLanguage(testCase.selected), testCase.resolved);
    }
}

// Only the first non-empty part between separators counts, in any case: "en_gb" and "-en" match,
// while "eng" and the region in "es-EN" don't.
TEST(TranscriptionLanguageResolverTests, EnglishSessionMatchesOnlyTheEnglishLanguage) {
    const struct {
        QString selected;
        bool english;
    } cases[] = {
        {"en", true},      {"EN", true},     {"en-US", true}, {"en_gb", true},
        {"  en \n", true}, {"-en", true},    {"auto", false}, {"", false},
        {"eng", false},    {"es-EN", false}, {"fr", false},   {"-", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.selected.toStdString());
        EXPECT_EQ(isEnglishSession(testCase.selected), testCase.english);
    }
}

} // namespace
} // namespace velmora
