/*
 * Checks the two steps that turn a vocabulary file into a map from token id to piece: reading the
 * file's text and parsing it as JSON. Parsing has three outcomes that must stay apart. A list or
 * table of strings gives a map, other lists and tables give nullopt, and text that is no JSON list
 * or table throws a PlatformError. File failures surface separately as filesystem errors.
 */
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrune {
namespace {

TEST(ParakeetVocabularyReader, ListsAndTablesOfStrings) {
    struct Case {
        const char* label;
        std::string json;
        ParakeetVocabulary expected;
    };
    const Case cases[] = {
        {"list: ids are the indexes, empty pieces kept",
         R"(["<unk>", "\u2581the", ""])",
         {{0, "<unk>"}, {1, "\u2581the"}, {2, ""}}},
        {"empty list", "[]", {}},
        {"empty table", "{}", {}},
        {"table: letter key skipped", R"({"0": "a", "1": "b", "x": "c"})", {{0, "a"}, {1, "b"}}},
        {"table: signs read, blanks and trailing letters do not",
         R"({"0": "a", "+1": "b", "-2": "c", "x": "d", "": "e", " 7": "f", "07x": "g", "7 ": "h"})",
         {{0, "a"}, {1, "b"}, {-2, "c"}}},
        {"table: the 64-bit range and no further",
         R"({"9223372036854775807": "max", "-9223372036854775808": "min",
             "9223372036854775808": "over", "-9223372036854775809": "under"})",
         {{INT64_MAX, "max"}, {INT64_MIN, "min"}}},
        {"table: keys of one id, one entry", R"({"7": "seven", "+7": "seven"})", {{7, "seven"}}},
        {"table: leading zeros read", R"({"007": "bond"})", {{7, "bond"}}},
    };
    for (const Case& entry : cases) {
        const std::optional<ParakeetVocabulary> vocabulary =
            ParakeetVocabularyReader::parse(entry.json);
        ASSERT_TRUE(vocabulary.has_value()) << entry.label;
        EXPECT_EQ(*vocabulary, entry.expected) << entry.label;
    }
}

TEST(ParakeetVocabularyReader, OtherShapesGiveNothing) {
    // Unlike a bad key, one value that is not a string rejects the whole document, even when the
    // entries before it were good.
    for (const char* json :
         {R"(["a", 1])", R"([1, 2, 3])", R"(["a", null])", R"([["a"]])", R"({"0": 5})",
          R"({"0": "a", "1": {"text": "b"}})", R"({"0": "a", "1": true})"}) {
        EXPECT_EQ(ParakeetVocabularyReader::parse(json), std::nullopt) << json;
    }
}

TEST(ParakeetVocabularyReader, TextsThatAreNotAJsonDocumentAreReadErrors) {
    // A bare string, 42 and null throw here although they are well-formed JSON values. The other
    // texts are cut short, are not UTF-8, or hold a number such as 1e400 that is beyond the range
    // of a double.
    for (const char* text : {"", "not json", "[\"a\",", "\"a bare string\"", "42", "null",
                             "[\"\xff\xfe\"]", "[1e400]", "{\"0\": -1e400}"}) {
        // Written as try and catch because the domain and code of the error are checked, not just
        // its type.
        try {
            ParakeetVocabularyReader::parse(text);
            ADD_FAILURE() << text << ": must not parse";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.domain(), "NSCocoaErrorDomain") << text;
            EXPECT_EQ(error.code(), 3840) << text;
        }
    }
}

TEST(ParakeetVocabularyReader, ReadsWholeFilesAndReportsUnreadableOnes) {
    const std::filesystem::path folder = test::temporaryTestFolder("vocabulary");
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read back.
    std::ofstream(folder / "vocab.json", std::ios::binary) << R"(["a","b"])";

    EXPECT_EQ(ParakeetVocabularyReader::readFile(folder / "vocab.json"), R"(["a","b"])");
    EXPECT_THROW(ParakeetVocabularyReader::readFile(folder / "missing.json"),
                 std::filesystem::filesystem_error);
    EXPECT_THROW(ParakeetVocabularyReader::readFile(folder), std::filesystem::filesystem_error);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kestrune
