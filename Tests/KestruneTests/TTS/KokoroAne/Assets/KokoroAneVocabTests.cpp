/*
 * Checks how a vocabulary file becomes a map from single characters to ids, and how text is
 * encoded with it. Tests write JSON to a temporary file, load it and compare the ids, which are
 * framed by a 0 at each end. Unsuitable entries are skipped one by one, whereas a wrong overall
 * shape or an id out of range refuses the whole file.
 */
#include "Kestrune/TTS/KokoroAne/Assets/KokoroAneVocab.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using Ids = std::vector<std::int32_t>;

class KokoroAneVocabTests : public testing::Test {
protected:
    KokoroAneVocabTests() { std::filesystem::create_directories(folder_); }
    ~KokoroAneVocabTests() override { std::filesystem::remove_all(folder_); }

    KokoroAneVocab load(const std::string& text) const {
        // The temporary stream is destroyed at the end of this statement, which writes the text
        // out before `load` reads the file.
        std::ofstream(file_) << text;
        return KokoroAneVocab::load(file_);
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("vocab");
    const std::filesystem::path file_ = folder_ / "vocab.json";
};

TEST_F(KokoroAneVocabTests, KeepsOneCharacterKeysWithIntegerIds) {
    // "ab" and the empty key are not one character; 1.5, "7", null and 2.0 are not integers, even
    // where the value is whole. Id 0 is kept like the others.
    const KokoroAneVocab vocab = load(R"({
        "a": 43, "b": 44, "\u00e9": 45, " ": 16, "!": 5,
        "ab": 99, "": 98, "c": 1.5, "d": "7", "e": null, "f": 2.0, "0": 0
    })");
    EXPECT_EQ(vocab.map(),
              (std::map<std::string, std::int32_t>{
                  {"a", 43}, {"b", 44}, {"\u00e9", 45}, {" ", 16}, {"!", 5}, {"0", 0}}));

    EXPECT_EQ(vocab.encode(""), Ids({0, 0}));
    EXPECT_EQ(vocab.encode("a b!"), Ids({0, 43, 16, 44, 5, 0}));
    // A decomposed é is one character and meets the composed key; unknown
    // characters are skipped.
    EXPECT_EQ(vocab.encode("e\u0301a?xyz"), Ids({0, 45, 43, 0}));
    EXPECT_EQ(vocab.encode("??"), Ids({0, 0}));
}

TEST_F(KokoroAneVocabTests, AtMost510CharactersAreEncoded) {
    const KokoroAneVocab vocab = load(R"({"a": 1})");
    std::string accepted;
    // The limit counts characters, not code points: 510 accented letters are 1020 code points and
    // still pass. None is in the vocabulary, as the accented letter is not "a", so only the two
    // framing zeros remain. With plain letters the size is 510 + 2 = 512.
    for (int index = 0; index < 510; ++index) {
        accepted += "a\u0301";
    }
    EXPECT_EQ(vocab.encode(accepted).size(), 2U);
    EXPECT_EQ(vocab.encode(std::string(510, 'a')).size(), 512U);
    try {
        vocab.encode(std::string(511, 'a'));
        FAIL() << "511 characters accepted";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::phonemeSequenceTooLong);
        EXPECT_STREQ(error.what(), "KokoroAne phoneme sequence has 511 characters (max 510).");
    }
}

TEST_F(KokoroAneVocabTests, MissingMalformedAndOversizedFilesAreRefused) {
    try {
        KokoroAneVocab::load(folder_ / "absent.json");
        FAIL() << "loaded a missing file";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::vocabMissing);
    }
    EXPECT_THROW(load("{\"a\": "), nlohmann::json::parse_error);
    EXPECT_THROW(load("{\"a\": 1e400}"), nlohmann::json::parse_error);
    // These texts are valid JSON, so the loader itself refuses them: the first two are not
    // objects, and the ids lie one beyond either end of the 32-bit range. Such an id is not
    // skipped like 1.5 above.
    for (const char* text : {"[1, 2]", "\"a\"", R"({"a": 2147483648})", R"({"a": -2147483649})"}) {
        try {
            load(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::vocabParseFailed) << text;
            EXPECT_THAT(error.what(), testing::HasSubstr(file_.string()));
        }
    }
    // Both ends of the range are still accepted.
    EXPECT_EQ(load(R"({"a": 2147483647, "b": -2147483648})").encode("ab"),
              Ids({0, 2147483647, -2147483648, 0}));
}

} // namespace
} // namespace kestrune
