/*
 * Pins the fixed symbol table and the encoder that turns phoneme text into its ids. The position
 * of a symbol in symbols() is its id, dictionary() is the reverse map, and encode() must agree
 * with both. A model's input depends on these numbers, so a moved symbol shows up here.
 */
#include "Kestrune/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::styleTTS2TextCleanerTests {

using Ids = std::vector<std::int32_t>;
using testing::ElementsAre;

TEST(StyleTTS2TextCleanerTests, TableHolds177SymbolsInTheirOrder) {
    const std::vector<std::string>& symbols = StyleTTS2TextCleaner::symbols();
    ASSERT_EQ(symbols.size(), 177U);
    EXPECT_EQ(StyleTTS2TextCleaner::vocabularySize, 177);
    EXPECT_EQ(StyleTTS2TextCleaner::dictionary().size(), 177U);
    const std::vector<std::pair<std::int32_t, std::string>> landmarks{
        {0, "$"},        {1, ";"},         {9, "\u2014"},   {15, "\u201D"},  {16, " "},
        {17, "A"},       {42, "Z"},        {43, "a"},       {68, "z"},       {69, "\u0251"},
        {78, "\u00E7"},  {83, "\u0259"},   {156, "\u02C8"}, {157, "\u02CC"}, {158, "\u02D0"},
        {173, "\u2198"}, {174, "'\u0329"}, {175, "'"},      {176, "\u1D7B"},
    };
    for (const auto& [id, symbol] : landmarks) {
        EXPECT_EQ(symbols[static_cast<std::size_t>(id)], symbol) << id;
        EXPECT_EQ(StyleTTS2TextCleaner::dictionary().at(symbol), id) << id;
    }
    // The round trip covers symbols of more than one code point too, such as id 174, an apostrophe
    // with a combining mark, which must not split into two ids.
    for (std::size_t id = 0; id < symbols.size(); ++id) {
        EXPECT_EQ(StyleTTS2TextCleaner::encode(symbols[id], false),
                  Ids{static_cast<std::int32_t>(id)})
            << id;
    }
}

TEST(StyleTTS2TextCleanerTests, EncodesCharactersUnderCanonicalEquivalence) {
    // The flag true puts the pad 0 in front, so "$", itself id 0, gives two zeros. Matching goes
    // by whole characters: "c" plus a cedilla equals ç (78), while ə with a tilde has no entry and
    // is dropped whole, leaving only x (66).
    const std::vector<std::pair<std::string, Ids>> cases{
        {"", {0}},
        {"hi", {0, 50, 51}},
        {"$", {0, 0}},
        {"a b", {0, 43, 16, 44}},
        {"\u0259", {0, 83}},
        {"\u02C8\u02CC\u02D0", {0, 156, 157, 158}},
        {"'", {0, 175}},
        {"'\u0329", {0, 174}},
        {"c\u0327", {0, 78}},
        {"\u0259\u0303x", {0, 66}},
        {"1-\t\n\u2019", {0}},
        {"h\u00E9!", {0, 50, 5}},
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(StyleTTS2TextCleaner::encode(text, true), ids) << text;
    }
    EXPECT_TRUE(StyleTTS2TextCleaner::encode("", false).empty());
    EXPECT_THAT(StyleTTS2TextCleaner::encode("hi", false), ElementsAre(50, 51));
}

} // namespace kestrune::styleTTS2TextCleanerTests
