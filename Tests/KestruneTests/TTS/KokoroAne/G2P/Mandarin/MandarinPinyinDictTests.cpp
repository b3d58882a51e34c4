/*
 * Feeds hand-built binary records to the dictionary's two parsers and its loader, then checks the
 * resulting maps and error texts. The byte buffers come from the append functions of the test
 * writer, so parser and writer must agree on the layout: key, count byte, length-prefixed
 * readings. The first test covers well-formed input, the second cuts and corrupts records at
 * chosen bytes, and the last goes through real files to fix the order in which they are loaded.
 */
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinPinyinDict.h"
#include "MandarinPinyinDictWriter.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Readings = std::vector<std::string>;
using testing::ElementsAre;

// Turns a parser's failure into text that can be compared. Only LoadError is caught, so another
// exception type escapes and fails the test, while a parse that succeeds gives "no error".
template <typename Parse>
std::string parseError(Parse parse, const Bytes& bytes) {
    try {
        parse(bytes);
    } catch (const MandarinPinyinDict::LoadError& error) {
        return error.what();
    }
    return "no error";
}

// The loader words failed UTF-8 decoding as truncation too, so the name carries the difference:
// "phrases payload" means missing bytes, "phrases utf8" means bytes that do not decode.
std::string truncated(const std::string& name) {
    return "Mandarin G2P dict " + name + " is truncated";
}

TEST(MandarinPinyinDictTests, ReadsRecordsLaterOnesWinning) {
    Bytes singles;
    test::appendPinyinSingle(singles, 0x884C, {"x\u00edng", "h\u00e1ng"});
    // A count byte of zero is a valid record. The key must still be present, since at() would
    // throw for a dropped one.
    test::appendPinyinSingle(singles, 0x4E00, {});
    test::appendPinyinSingle(singles, 0x4E2D, {"zh\u014dng"});
    // The second record for this key replaces the whole list of the first and is not merged with
    // it. Its zero-length reading stays as an empty string.
    test::appendPinyinSingle(singles, 0x4E2D, {"zh\u00f2ng", ""});
    // 0xD800 is a surrogate, not a Unicode scalar value, yet the parser stores the key as it was
    // read.
    test::appendPinyinSingle(singles, 0xD800, {"unchecked"});
    const MandarinPinyinDict::Singles parsedSingles = MandarinPinyinDict::parseSingles(singles);
    EXPECT_THAT(parsedSingles.at(0x884C), ElementsAre("x\u00edng", "h\u00e1ng"));
    EXPECT_TRUE(parsedSingles.at(0x4E00).empty());
    EXPECT_THAT(parsedSingles.at(0x4E2D), ElementsAre("zh\u00f2ng", ""));
    EXPECT_EQ(parsedSingles.count(0xD800), 1u);

    Bytes phrases;
    test::appendPinyinPhrase(phrases, "\u94f6\u884c", {"y\u00edn", "h\u00e1ng"});
    test::appendPinyinPhrase(phrases, "\u94f6\u884c", {"y\u00edn", "x\u00edng"});
    // The letter and its combining accent make one character, so this phrase has 3 characters in 4
    // scalars and 9 bytes. That keeps the three possible ways of counting apart in the check of
    // the maximum.
    test::appendPinyinPhrase(phrases, "e\u0301\u5317\u4eac", {"a", "b", "c"});
    const MandarinPinyinDict::Phrases parsedPhrases = MandarinPinyinDict::parsePhrases(phrases);
    EXPECT_THAT(parsedPhrases.at("\u94f6\u884c"), ElementsAre("y\u00edn", "x\u00edng"));

    // Characters, not bytes or scalars, count.
    EXPECT_EQ(MandarinPinyinDict(parsedPhrases, parsedSingles).maxPhraseCharCount(), 3);
    // Empty input is a clean end of file, not a truncated record, and gives empty maps.
    const MandarinPinyinDict empty(MandarinPinyinDict::parsePhrases({}),
                                   MandarinPinyinDict::parseSingles({}));
    EXPECT_TRUE(empty.phrases().empty());
    EXPECT_TRUE(empty.singles().empty());
    // The maximum does not fall to 0 without phrases; it has a floor of 1.
    EXPECT_EQ(empty.maxPhraseCharCount(), 1);
}

TEST(MandarinPinyinDictTests, FilesCutAtEveryByteNameWhereParsingStopped) {
    // A whole record, then one cut after each of its bytes.
    Bytes single;
    test::appendPinyinSingle(single, 0x9A6C, {"ma3", "ma"});
    // Entry kept - 1 is the name expected when kept bytes of the second record remain. The first
    // four stand for the scalar and a missing count byte, the fifth for a missing reading length.
    // Then "ma3" can lack 3, 2 or 1 bytes, and the pattern starts again for "ma".
    const std::vector<std::string> singleNames{"singles",
                                               "singles",
                                               "singles",
                                               "singles",
                                               "singles pinyin",
                                               "singles pinyin payload",
                                               "singles pinyin payload",
                                               "singles pinyin payload",
                                               "singles pinyin",
                                               "singles pinyin payload",
                                               "singles pinyin payload"};
    // The record has 4 + 1 + (1 + 3) + (1 + 2) = 12 bytes and so 11 proper cuts. The assertion
    // stops the test before the loop could index past the names.
    ASSERT_EQ(single.size(), singleNames.size() + 1);
    Bytes phrase;
    test::appendPinyinPhrase(phrase, "\u5317\u4eac", {"b\u011bi", "j"});
    // With only the two length bytes left the error is still "phrases". With all six phrase bytes
    // but no count byte it is "phrases payload", so the count is checked together with the phrase
    // text.
    const std::vector<std::string> phraseNames{"phrases",
                                               "phrases",
                                               "phrases payload",
                                               "phrases payload",
                                               "phrases payload",
                                               "phrases payload",
                                               "phrases payload",
                                               "phrases payload",
                                               "phrases pinyin",
                                               "phrases pinyin payload",
                                               "phrases pinyin payload",
                                               "phrases pinyin payload",
                                               "phrases pinyin payload",
                                               "phrases pinyin",
                                               "phrases pinyin payload"};
    ASSERT_EQ(phrase.size(), phraseNames.size() + 1);

    // Cuts start at 1 because keeping nothing of the second record leaves a file that ends cleanly
    // after the first.
    for (std::size_t kept = 1; kept < single.size(); ++kept) {
        // The whole record in front makes the parser cross a record boundary before it meets the
        // cut.
        Bytes file = single;
        file.insert(file.end(), single.begin(), single.begin() + static_cast<std::ptrdiff_t>(kept));
        EXPECT_EQ(parseError(MandarinPinyinDict::parseSingles, file),
                  truncated(singleNames[kept - 1]))
            << kept;
    }
    for (std::size_t kept = 1; kept < phrase.size(); ++kept) {
        Bytes file = phrase;
        file.insert(file.end(), phrase.begin(), phrase.begin() + static_cast<std::ptrdiff_t>(kept));
        EXPECT_EQ(parseError(MandarinPinyinDict::parsePhrases, file),
                  truncated(phraseNames[kept - 1]))
            << kept;
    }

    // A phrase length running far past the end, and text that is not UTF-8.
    EXPECT_EQ(parseError(MandarinPinyinDict::parsePhrases, Bytes{0xFF, 0xFF, 0}),
              truncated("phrases payload"));
    Bytes badPhrase;
    // The length prefix is right for these two bytes, so the bounds check passes and decoding is
    // what fails.
    test::appendPinyinPhrase(badPhrase, "\xff\xfe", {"a"});
    EXPECT_EQ(parseError(MandarinPinyinDict::parsePhrases, badPhrase), truncated("phrases utf8"));
    Bytes badPhraseReading;
    // 0xC3 opens a two-byte sequence that has no second byte.
    test::appendPinyinPhrase(badPhraseReading, "\u5317", {"\xc3"});
    EXPECT_EQ(parseError(MandarinPinyinDict::parsePhrases, badPhraseReading),
              truncated("phrases pinyin utf8"));
    Bytes badSingleReading;
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids. Readings are therefore
    // validated, although the same value is accepted as a key.
    test::appendPinyinSingle(badSingleReading, 0x5317, {"b\xed\xa0\x80"});
    EXPECT_EQ(parseError(MandarinPinyinDict::parseSingles, badSingleReading),
              truncated("singles pinyin utf8"));
}

TEST(MandarinPinyinDictTests, LoadsTheSinglesFileFirst) {
    const std::filesystem::path folder = test::temporaryTestFolder("dict");
    // Files left by an aborted run must go, because missing.bin has to be absent.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const Bytes& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to load.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    };
    Bytes singles;
    test::appendPinyinSingle(singles, 0x5317, {"b\u011bi"});
    Bytes phrases;
    test::appendPinyinPhrase(phrases, "\u5317\u4eac", {"b\u011bi", "j\u012bng"});
    const auto singlesFile = write("pinyin_single.bin", singles);
    const auto phrasesFile = write("pinyin_phrases.bin", phrases);
    const MandarinPinyinDict dict = MandarinPinyinDict::load(singlesFile, phrasesFile);
    EXPECT_EQ(dict.singles().size(), 1u);
    EXPECT_EQ(dict.phrases().size(), 1u);
    EXPECT_EQ(dict.maxPhraseCharCount(), 2);

    EXPECT_THROW(MandarinPinyinDict::load(singlesFile, folder / "missing.bin"),
                 std::filesystem::filesystem_error);
    // Three bytes are too few for the four-byte scalar of a single-character record.
    const auto damaged = write("damaged.bin", Bytes{1, 2, 3});
    // Both files are bad here, so the exception type shows the order: LoadError means the singles
    // were parsed before the absent phrases file was touched.
    EXPECT_THROW(MandarinPinyinDict::load(damaged, folder / "missing.bin"),
                 MandarinPinyinDict::LoadError);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kestrune
