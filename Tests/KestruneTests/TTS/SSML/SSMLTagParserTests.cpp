/*
 * Checks which tags SSMLTagParser::parse finds, what it takes from them and where they lie in the
 * text. Index 0 is the last tag in the text; replacing tags in that order keeps the byte ranges of
 * the earlier ones valid.
 */
#include "Kestrune/TTS/SSML/SSMLTagParser.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(SSMLTagParserTests, TagsComeLastFirstWithTheirByteRanges) {
    const std::string text = "\u00e9 <say-as interpret-as=\"digits\">12</say-as> "
                             "<sub alias=\"b\">a</sub> <phoneme ph=\"p\">w</phoneme>";
    const std::vector<SSMLParsedTag> tags = SSMLTagParser::parse(text);
    ASSERT_EQ(tags.size(), 3u);

    // The tag names no alphabet, so "ipa" is filled in.
    EXPECT_EQ(tags[0].type, SSMLParsedTag::TagType(SSMLParsedTag::Phoneme{"ipa", "p", "w"}));
    EXPECT_EQ(tags[1].type, SSMLParsedTag::TagType(SSMLParsedTag::Sub{"b", "a"}));
    EXPECT_EQ(tags[2].type,
              SSMLParsedTag::TagType(SSMLParsedTag::SayAs{"digits", std::nullopt, "12"}));
    EXPECT_EQ(text.substr(tags[0].range.offset, tags[0].range.length),
              "<phoneme ph=\"p\">w</phoneme>");
    EXPECT_EQ(text.substr(tags[1].range.offset, tags[1].range.length), "<sub alias=\"b\">a</sub>");
    EXPECT_EQ(tags[2].range.offset, 3u); // after the two bytes of é and a blank
}

TEST(SSMLTagParserTests, Attributes) {
    const std::vector<SSMLParsedTag> tags =
        SSMLTagParser::parse("<phoneme alphabet='x-sampa' ph=\"a\" ph=\"b\">w</phoneme>"
                             "<say-as FORMAT=\"DMY\" interpret-as='Date'>1/2/2000</say-as>"
                             "<phoneme xph=\"a\">w</phoneme>");
    // The third tag is dropped because xph is not ph. Of two ph attributes the first wins, and
    // attribute names ignore case while values keep theirs.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].type,
              SSMLParsedTag::TagType(SSMLParsedTag::SayAs{"Date", "DMY", "1/2/2000"}));
    EXPECT_EQ(tags[1].type, SSMLParsedTag::TagType(SSMLParsedTag::Phoneme{"x-sampa", "a", "w"}));
}

} // namespace
} // namespace kestrune
