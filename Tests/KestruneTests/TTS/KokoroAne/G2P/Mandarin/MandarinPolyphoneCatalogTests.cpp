/*
 * Builds polyphone catalogs from short texts and checks how lines become labels, characters and
 * candidate indices. Labels are the sorted distinct readings, and a character's candidates are
 * indices into them, so changing the set of readings can renumber every candidate. Further tests
 * cover white space, comments and equivalent spellings, the error texts of malformed lines, index
 * lookups with their tone digit forms, and loading from disk.
 */
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinPolyphoneCatalog.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kestrune {
namespace {
namespace mandarinPolyphoneCatalogTests {

using testing::ElementsAre;

// ㄨㄟˊ and ㄨㄟˋ.
const std::string weiRising = "\u3128\u311f\u02ca";
// The final mark of this reading, U+02CB, sorts just after the U+02CA of the rising one, which
// fixes the label order expected below.
const std::string weiFalling = "\u3128\u311f\u02cb";
const std::string wei = "\u4e3a";  // 为
const std::string hang = "\u884c"; // 行

std::string parseError(const std::string& text) {
    try {
        // The constructor does the parsing, so the object is needed only for the exception it may
        // throw.
        MandarinPolyphoneCatalog catalog(text);
    } catch (const MandarinPolyphoneCatalog::LoadError& error) {
        return error.what();
    }
    return "no error";
}

TEST(MandarinPolyphoneCatalogTests, LabelsAreSortedAndCandidatesFollowTheFile) {
    const MandarinPolyphoneCatalog catalog(wei + " " + weiFalling + "\n" + wei + " " + weiRising +
                                           "\n" + wei + " " + weiFalling + "\n");
    EXPECT_THAT(catalog.labels(), ElementsAre(weiRising, weiFalling));
    EXPECT_THAT(catalog.chars(), ElementsAre(wei));
    // The falling reading comes first in the text but is label 1 after sorting, hence 1 before 0.
    // The repeated third line adds no second candidate.
    EXPECT_THAT(*catalog.candidates(wei), ElementsAre(1, 0));
    EXPECT_EQ(catalog.charIndex().at(wei), 0);

    // Label indices depend on the set of readings only; candidate order on
    // the lines.
    const MandarinPolyphoneCatalog reordered(hang + "\tx\u02ca\n" + wei + " " + weiRising + "\n" +
                                             wei + " " + weiFalling + "\n" + hang + " a\n");
    // The sorted labels are a = 0, xˊ = 1, rising = 2 and falling = 3. The two lines of 行 name xˊ
    // and then a, which gives 1, 0, although the lines of 为 stand between them.
    EXPECT_THAT(reordered.labels(), ElementsAre("a", "x\u02ca", weiRising, weiFalling));
    EXPECT_THAT(*reordered.candidates(wei), ElementsAre(2, 3));
    EXPECT_THAT(*reordered.candidates(hang), ElementsAre(1, 0));
    // Characters keep the order of first appearance: 行 leads although its code point is the higher
    // one.
    EXPECT_THAT(reordered.chars(), ElementsAre(hang, wei));
    EXPECT_EQ(reordered.charIndex().at(wei), 1);
    // An unlisted character gives no value rather than an empty list.
    EXPECT_EQ(reordered.candidates("\u4e2d"), std::nullopt);
}

TEST(MandarinPolyphoneCatalogTests, LineEndsCommentsSeparatorsAndEquivalentSpellings) {
    const MandarinPolyphoneCatalog plain(wei + " " + weiRising + "\n" + wei + " " + weiFalling +
                                         "\n" + hang + " h a\n");
    // Mixes blank lines, both kinds of line end, a stray carriage return, indentation, trailing
    // blanks and separators of several spaces and tabs. None of it may change the catalog.
    const std::string messy = "# comment\r\n\r\n  " + wei + "\t" + weiRising + "  \r\n\r" + wei +
                              " \t  " + weiFalling + "\r\n   # indented comment\n\t" + hang +
                              "  h a\n\n";
    EXPECT_EQ(MandarinPolyphoneCatalog(messy), plain);
    // Only the first run of separators splits a line, so the reading "h a" keeps its inner space.
    EXPECT_THAT(plain.labels(), ElementsAre("h a", weiRising, weiFalling));

    // A decomposed é and the precomposed one are one character; so are two
    // spellings of one reading.
    const MandarinPolyphoneCatalog equivalent("e\u0301 \u00e9\n\u00e9 e\u0301\n\u00e9 x\n");
    // The first two lines collapse into one entry. Label x sorts before é, so the candidates in
    // line order are 1 and 0, and a lookup with the decomposed key finds them.
    EXPECT_EQ(equivalent.chars().size(), 1u);
    EXPECT_THAT(*equivalent.candidates("e\u0301"), ElementsAre(1, 0));
    EXPECT_THAT(equivalent.labels(), ElementsAre("x", "\u00e9"));

    EXPECT_TRUE(MandarinPolyphoneCatalog("").labels().empty());
    EXPECT_EQ(MandarinPolyphoneCatalog("# only\n\n  \r\n"), MandarinPolyphoneCatalog());
}

TEST(MandarinPolyphoneCatalogTests, MalformedLinesStopTheParse) {
    const std::string prefix = "POLYPHONIC_CHARS.txt parse error: ";
    // The good first line does not rescue the text: one bad line ends the construction, and the
    // message quotes that line.
    EXPECT_EQ(parseError(hang + " a\n" + wei + "\n"),
              prefix + "expected '<hanzi><sep><bopomofo>', got '" + wei + "'");
    EXPECT_EQ(parseError(wei + "\u4ec0 " + weiRising),
              prefix + "expected single hanzi in column 1, got '" + wei + "\u4ec0'");
    // An ideographic space is white space at the ends but no separator.
    EXPECT_EQ(parseError(wei + "\u3000" + weiRising + "\u3000"),
              prefix + "expected '<hanzi><sep><bopomofo>', got '" + wei + "\u3000" + weiRising +
                  "'");
    // message() is the text without the file prefix that what() puts in front of it.
    try {
        MandarinPolyphoneCatalog catalog("ab c");
        // Without this, a parse that raised nothing would pass unnoticed.
        ADD_FAILURE() << "two letters were taken as one character";
    } catch (const MandarinPolyphoneCatalog::LoadError& error) {
        EXPECT_EQ(error.message(), "expected single hanzi in column 1, got 'ab'");
    }
}

TEST(MandarinPolyphoneCatalogTests, LabelLookupsAndToneDigits) {
    // The falling reading comes first here as well, yet sorting makes the rising one label 0.
    const MandarinPolyphoneCatalog catalog(wei + " " + weiFalling + "\n" + wei + " " + weiRising);
    EXPECT_EQ(catalog.bopomofo(0), weiRising);
    EXPECT_EQ(catalog.bopomofo(-1), std::nullopt);
    // Two labels exist, so 2 is the first index past the end; it gives no value, like a negative
    // one.
    EXPECT_EQ(catalog.bopomofo(2), std::nullopt);
    EXPECT_EQ(catalog.bopomofoDigitForm(1), "\u3128\u311f4");
    EXPECT_EQ(catalog.bopomofoDigitForm(2), std::nullopt);

    // A final tone mark is replaced by its digit, and a reading without one gets 1 appended. The
    // leading dot is not at the end, so it stays in place and the reading gets 1. Empty text stays
    // empty.
    const std::pair<std::string, std::string> cases[] = {
        {weiRising, "\u3128\u311f2"},
        {"\u3107\u311a\u02c7", "\u3107\u311a3"},
        {"\u3107\u311a\u02cb", "\u3107\u311a4"},
        {"\u3107\u311a\u02d9", "\u3107\u311a5"},
        {"\u3107\u311a", "\u3107\u311a1"},
        {"", ""},
        // A neutral-tone dot written first is not recognised.
        {"\u02d9\u3107\u311a", "\u02d9\u3107\u311a1"},
    };
    for (const auto& [reading, digits] : cases) {
        EXPECT_EQ(MandarinPolyphoneCatalog::toneDigitForm(reading), digits) << reading;
    }
}

TEST(MandarinPolyphoneCatalogTests, LoadsTheFile) {
    const std::filesystem::path folder = test::temporaryTestFolder("g2pw");
    std::filesystem::create_directories(folder);
    // The last line has no line end and must still be read. The temporary stream closes at the end
    // of the statement, before load opens the file.
    std::ofstream(folder / "POLYPHONIC_CHARS.txt", std::ios::binary) << wei << " " << weiRising;
    EXPECT_THAT(MandarinPolyphoneCatalog::load(folder / "POLYPHONIC_CHARS.txt").labels(),
                ElementsAre(weiRising));
    EXPECT_THROW(MandarinPolyphoneCatalog::load(folder / "missing.txt"),
                 std::filesystem::filesystem_error);
    std::filesystem::remove_all(folder);
}

} // namespace mandarinPolyphoneCatalogTests
} // namespace
} // namespace kestrune
