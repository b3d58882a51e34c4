/*
 * Checks the user lexicon that maps words to pinyin syllables or ready-made bopomofo. Text goes
 * through parse, or a map of raw tokens through the constructor, and both either give a complete
 * lexicon or throw a KokoroAneError that names the faulty entry. Further tests cover the lookup of
 * the longest word at a position, merging two lexicons and reading from a file. Two helpers
 * capture and build the error texts that the tests compare.
 */
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;
using Bopomofo = MandarinCustomLexicon::Bopomofo;
using Token = MandarinCustomLexicon::Token;

// Returns the message so that a test can compare it whole, and checks the error case on the way.
// Other exception types are not caught and fail the test.
std::string parseError(const std::string& text) {
    try {
        MandarinCustomLexicon::parse(text);
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        return error.what();
    }
    return "no error";
}

std::string prefixed(const std::string& detail) {
    return "KokoroAne input processing failed: MandarinCustomLexicon: " + detail;
}

TEST(MandarinCustomLexiconTests, ParsesPinyinAndBopomofoLines) {
    // The lines cover leading spaces, tabs and repeated blanks between fields, upper case, and ü,
    // which is stored as "v". An "@" marks a token that is bopomofo already.
    const MandarinCustomLexicon lexicon =
        MandarinCustomLexicon::parse("# user readings\n"
                                     "\n"
                                     "\u94f6\u884c yin2 hang2\n"
                                     "  \u91cd\u5e86\t\tCHONG2   qing4 \n"
                                     "\u7eff l\u00fc4\n"
                                     "\u4f60\u597d @\u310b\u3127"
                                     "3\u310f\u3120"
                                     "3\n"
                                     "\u82b1\u513f @\u310f\u7a75\u3126"
                                     "1\n");
    // The final digit leaves the token and becomes the tone: "yin2" is stored as "yin" with tone
    // 2.
    EXPECT_EQ(lexicon.entries().at("\u94f6\u884c"),
              (std::vector<Token>{Syllable{"yin", 2, false}, Syllable{"hang", 2, false}}));
    EXPECT_EQ(lexicon.entries().at("\u91cd\u5e86"),
              (std::vector<Token>{Syllable{"chong", 2, false}, Syllable{"qing", 4, false}}));
    // Bopomofo stays one token, tone digits included, and loses just its "@".
    EXPECT_EQ(lexicon.entries().at("\u4f60\u597d"), (std::vector<Token>{Bopomofo{"\u310b\u3127"
                                                                                 "3\u310f\u3120"
                                                                                 "3"}}));
    EXPECT_EQ(lexicon.entries().at("\u82b1\u513f"),
              (std::vector<Token>{Bopomofo{"\u310f\u7a75\u3126"
                                           "1"}}));
    EXPECT_EQ(lexicon.entries().at("\u7eff"), (std::vector<Token>{Syllable{"lv", 4, false}}));
    // Counts characters, not bytes: 银行 is 2, though it takes six bytes in UTF-8.
    EXPECT_EQ(lexicon.maxKeyCharCount(), 2);

    // CR LF reads as LF, line numbers included.
    const std::string lines = "a1 ma1\nb1 ba1\n\nb1 bo1\n";
    std::string crlf;
    for (const char c : lines) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(parseError(crlf), parseError(lines));
    EXPECT_EQ(parseError(lines), prefixed("duplicate word 'b1' on line 4"));
}

TEST(MandarinCustomLexiconTests, EmptyAndCommentOnlyTextsGiveTheEmptyLexicon) {
    for (const char* text : {"", "# nothing\n\n   \n", "\n\n"}) {
        const MandarinCustomLexicon lexicon = MandarinCustomLexicon::parse(text);
        EXPECT_TRUE(lexicon.isEmpty());
        EXPECT_EQ(lexicon.maxKeyCharCount(), 0);
        // A lexicon parsed from a text without entries must equal the built-in empty one, so
        // callers can treat both alike.
        EXPECT_EQ(lexicon, MandarinCustomLexicon::empty());
    }
}

TEST(MandarinCustomLexiconTests, EveryBadLineOrTokenRejectsTheWholeText) {
    struct Case {
        std::string text;
        std::string detail;
    };
    const Case cases[] = {
        {"# c\n\n  \u5317\u4eac  \n", "line 3 has no tokens: '\u5317\u4eac'"},
        {"\n\u5317\u4eac bei3 jing1\n#\n\n\u5317\u4eac bei3\n",
         "duplicate word '\u5317\u4eac' on line 5"},
        {"\u5b57 zi0\n",
         "'\u5b57' has invalid pinyin token 'zi0' (expected base+tone-digit, e.g. 'zi4')"},
        {"\u5b57 zi6\n",
         "'\u5b57' has invalid pinyin token 'zi6' (expected base+tone-digit, e.g. 'zi4')"},
        {"\u5b57 zi\n",
         "'\u5b57' has invalid pinyin token 'zi' (expected base+tone-digit, e.g. 'zi4')"},
        {"\u55ef ng2\n", "'\u55ef' token 'ng2' parsed but MandarinBopomofoMap can't encode it"},
        {"\u82b1 huar1\n", "'\u82b1' token 'huar1' parsed but MandarinBopomofoMap can't encode it"},
        {"\u5b57 @\n", "'\u5b57' has a bare '@' token"},
        // No comments after content: a "#" later in the line is a field.
        {"\u5b57 zi4 #note\n",
         "'\u5b57' has invalid pinyin token '#note' (expected base+tone-digit, e.g. 'zi4')"},
        {"\u5b57 @\u3117x4\n",
         "'\u5b57' bopomofo token contains char 'x' that is not in the v1.1-zh vocab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseError(c.text), prefixed(c.detail));
    }
}

TEST(MandarinCustomLexiconTests, RawEntriesAreValidated) {
    // Tokens given as a map never pass the line splitter, which is why an empty word or an empty
    // token can turn up here. The constructor has to refuse them itself.
    const auto error = [](const std::map<std::string, std::vector<std::string>>& entries) {
        try {
            MandarinCustomLexicon{entries};
        } catch (const KokoroAneError& failure) {
            return std::string(failure.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(error({{"", {"zi4"}}}), prefixed("empty word"));
    EXPECT_EQ(error({{"\u5b57", {}}}), prefixed("'\u5b57' has no tokens"));
    EXPECT_EQ(error({{"\u5b57", {"zi4", ""}}}), prefixed("'\u5b57' has an empty token"));
    EXPECT_EQ(error({{"\u5b57", {"zi4"}}}), "no error");
}

TEST(MandarinCustomLexiconTests, LongestMatchAndMerge) {
    // One key is the start of the other, so a lookup at 北 has a choice between 2 and 4 characters.
    const MandarinCustomLexicon lexicon = MandarinCustomLexicon::parse(
        "\u5317\u4eac bei3 jing1\n\u5317\u4eac\u5927\u5b66 bei3 jing1 da4 xue2\n");
    const std::vector<std::string> characters =
        UnicodeText::graphemeClusters("\u5317\u4eac\u5927\u5b66\u751f");
    const std::optional<MandarinCustomLexicon::Match> match = lexicon.longestMatch(characters, 0);
    ASSERT_TRUE(match);
    // Four characters win over two. Positions count characters in the list, not bytes.
    EXPECT_EQ(match->length, 4);
    EXPECT_EQ(match->tokens, lexicon.entries().at("\u5317\u4eac\u5927\u5b66"));
    // No word starts with 大 at index 2. Index 5 is one past the last character and -1 lies before
    // the first; both give no match rather than an error.
    EXPECT_FALSE(lexicon.longestMatch(characters, 2));
    EXPECT_FALSE(lexicon.longestMatch(characters, 5));
    EXPECT_FALSE(lexicon.longestMatch(characters, -1));
    // Near the end only the characters that are left are tried.
    const std::vector<std::string> shortText = UnicodeText::graphemeClusters("\u4e0a\u5317\u4eac");
    // The longest key has 4 characters but only 2 are left after 上, so the search has to start at
    // 2.
    EXPECT_EQ(lexicon.longestMatch(shortText, 1)->length, 2);
    EXPECT_FALSE(MandarinCustomLexicon::empty().longestMatch(characters, 0));

    const MandarinCustomLexicon other = MandarinCustomLexicon::parse("\u5317\u4eac @\u3105\u311f"
                                                                     "3\n\u5927 da4\n");
    // On a shared word the argument's entry replaces the receiver's: 北京 now has the bopomofo
    // reading. Two entries each with one in common make three, and the longest key stays 4.
    const MandarinCustomLexicon merged = lexicon.merged(other);
    EXPECT_EQ(merged.entries().size(), 3u);
    EXPECT_EQ(merged.entries().at("\u5317\u4eac"), other.entries().at("\u5317\u4eac"));
    EXPECT_EQ(merged.maxKeyCharCount(), 4);
    EXPECT_EQ(MandarinCustomLexicon::empty().merged(other).maxKeyCharCount(), 2);
}

TEST(MandarinCustomLexiconTests, LoadsFilesAndRefusesOnesThatAreNotUtf8) {
    const std::filesystem::path folder = test::temporaryTestFolder("files");
    // There is no fixture here, so the test clears and creates its folder itself.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path good = folder / "lexicon.txt";
    std::ofstream(good) << "\u94f6\u884c yin2 hang2\r\n";
    EXPECT_EQ(MandarinCustomLexicon::load(good).entries().size(), 1u);

    const std::filesystem::path bad = folder / "latin1.txt";
    std::ofstream(bad, std::ios::binary) << "caf\xe9 ka1\n";
    try {
        // Encoding errors are reported for the file as a whole, with its path. The explicit
        // failure after the call is needed because the catch block would simply be skipped if
        // nothing were thrown.
        MandarinCustomLexicon::load(bad);
        ADD_FAILURE() << "loaded";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(std::string(error.what()),
                  prefixed("file is not valid UTF-8 at " + bad.string()));
    }
    // A missing file is not wrapped in a KokoroAneError.
    EXPECT_THROW(MandarinCustomLexicon::load(folder / "missing.txt"),
                 std::filesystem::filesystem_error);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kestrune
