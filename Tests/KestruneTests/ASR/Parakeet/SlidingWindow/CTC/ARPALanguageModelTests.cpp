/*
 * Checks how ARPA text becomes unigram and bigram tables and how those tables score a word after
 * another. A test writes its text to a file in its own temporary folder, loads it and inspects the
 * public maps or score(). The file's base-10 logarithms are expected as natural ones, hence the
 * factor 2.3025851 throughout. Damaged input is covered too: some lines are skipped, some end the
 * reading, and an absent file is an error.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/ARPAError.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/ARPALanguageModel.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestrune {
namespace {

using Entry = ARPALanguageModel::Entry;
using testing::ElementsAre;
using testing::IsEmpty;

class ARPALanguageModelTests : public testing::Test {
protected:
    ARPALanguageModelTests() { std::filesystem::create_directories(folder_); }
    ~ARPALanguageModelTests() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const std::string& content) const {
        // One fixed name: a second write in the same test replaces the first file.
        const std::filesystem::path file = folder_ / "model.arpa";
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    ARPALanguageModel load(const std::string& content) const {
        return ARPALanguageModel::load(write(content));
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("arpa");
};

// The same model in the two layouts writers use: tabs between all fields,
// or the words of an n-gram separated by spaces.
const std::string tabLayout = "\\data\\\nngram 1=3\nngram 2=2\n\n"
                              "\\1-grams:\n-1.0\tthe\t-0.5\n-2.0\tcat\n-1.5\tof\t-0.25\n\n"
                              "\\2-grams:\n-0.3\tof\tthe\n-0.2\tthe\tcat\t-0.1\n\n\\end\\\n";
// Mixes separators on purpose, even within one line: "of" is preceded by two spaces and followed
// by space, tab, space. Runs of blanks must count as one separator.
const std::string spaceLayout = "\\data\\\nngram 1=3\nngram 2=2\n\n"
                                "\\1-grams:\n-1.0 the -0.5\n-2.0\tcat\n-1.5  of \t -0.25\n\n"
                                "\\2-grams:\n-0.3\tof the\n-0.2 the cat -0.1\n\n\\end\\\n";

TEST_F(ARPALanguageModelTests, EntriesAreReadInNaturalLogsFromEitherLayout) {
    for (const std::string& layout : {tabLayout, spaceLayout}) {
        const ARPALanguageModel model = load(layout);
        EXPECT_EQ(model.unigrams.size(), 3u);
        // -1.0 in the file becomes -1.0 * 2.3025851, and the back-off -0.5 becomes -1.1512926. An
        // entry without a back-off, like "cat", gets 0.
        EXPECT_EQ(model.unigrams.at("the"), (Entry{-2.3025851f, -1.1512926f}));
        EXPECT_EQ(model.unigrams.at("cat"), (Entry{-2.0f * 2.3025851f, 0.0f}));
        // Bigrams are nested by the first word, then the second, while score() takes the word
        // first and its context second.
        EXPECT_EQ(model.bigrams.at("of").at("the"), (Entry{-0.3f * 2.3025851f, 0.0f}));
        EXPECT_EQ(model.bigrams.at("the").at("cat"),
                  (Entry{-0.2f * 2.3025851f, -0.1f * 2.3025851f}));
    }
}

TEST_F(ARPALanguageModelTests, ScoresUseTheBigramOrBackOffToTheUnigram) {
    const ARPALanguageModel model = load(tabLayout);
    // A known pair: its bigram alone.
    EXPECT_EQ(model.score("cat", "the"), -0.2f * 2.3025851f);
    // An unknown pair: the back-off of "of" plus the unigram of "cat".
    EXPECT_EQ(model.score("cat", "of"), -0.25f * 2.3025851f + -2.0f * 2.3025851f);
    // A context without a unigram backs off by nothing.
    EXPECT_EQ(model.score("cat", "dog"), -2.0f * 2.3025851f);
    EXPECT_EQ(model.score("cat", std::nullopt), -2.0f * 2.3025851f);
    // A word without a unigram gets the fixed value -23.026.
    EXPECT_EQ(model.score("dog", std::nullopt), -23.026f);
    // The context is still known, so its back-off is added to the value for the unknown word.
    EXPECT_EQ(model.score("dog", "the"), -1.1512926f + -23.026f);
    // A model with no entries still gives a score: nothing to back off by, then the value for an
    // unknown word.
    EXPECT_EQ(ARPALanguageModel().score("the", "of"), -23.026f);
}

TEST_F(ARPALanguageModelTests, ReadingStopsAtTheEndMarkOrTheLastLineWithoutALineFeed) {
    // Neither "later" nor the malformed line after the end mark may be looked at.
    const ARPALanguageModel stopped =
        load("\\1-grams:\n-1.0\tthe\n\\end\\\n-2.0\tlater\nnot a number\n");
    EXPECT_EQ(stopped.unigrams.size(), 1u);

    // Carriage returns must not stick to the words, or at("last") and its neighbours would be
    // stored under other keys. The final line counts although no line feed closes it.
    const ARPALanguageModel unterminated = load("\\1-grams:\r\n-1.0\tthe\r\n-2.0\tlast");
    EXPECT_EQ(unterminated.unigrams.size(), 2u);
    EXPECT_EQ(unterminated.unigrams.at("last").logProb, -2.0f * 2.3025851f);

    // An empty file is an empty model, not an error.
    EXPECT_TRUE(load("").unigrams.empty());
}

TEST_F(ARPALanguageModelTests, MalformedLinesAreSkippedWithAWarningAndShortOnesSilently) {
    const auto logs = test::RecordingLogSink::install();
    // A warning needs a first field that is not wholly a number, like "-1.0x" or "three". "-1.0"
    // without a word, "-0.5 only" without a second word and the 3-gram line are dropped quietly.
    // The unreadable back-off "nan?" becomes 0 and its word is kept.
    const ARPALanguageModel model =
        load("# written by hand\n\\data\\\n\\1-grams:\n-1.0x\tbad\n-1.0\n-1.0\tok\tnan?\n"
             "\\2-grams:\n-0.5\tonly\n\\3-grams:\n-0.1\ta\tb\tc\nthree gram\n");

    EXPECT_EQ(model.unigrams.size(), 1u);
    EXPECT_EQ(model.unigrams.at("ok"), (Entry{-2.3025851f, 0.0f}));
    EXPECT_TRUE(model.bigrams.empty());
    // ElementsAre fixes the full list and its order, which is what proves that the short lines
    // were silent.
    EXPECT_THAT(logs.sink().messages("ARPALanguageModel"),
                ElementsAre("Skipping malformed ARPA line: # written by hand",
                            "Skipping malformed ARPA line: -1.0x\tbad",
                            "Skipping malformed ARPA line: three gram"));
}

TEST_F(ARPALanguageModelTests, ALineThatIsNotUtf8EndsTheReading) {
    // The byte FF never occurs in UTF-8. That line is lost and so is the valid "after" behind it,
    // while the two-byte é before it loads normally and no exception is thrown.
    const ARPALanguageModel model =
        load("\\1-grams:\n-1.0\tcaf\xC3\xA9\n-1.0\tbad\xFF\n-1.0\tafter\n");
    EXPECT_EQ(model.unigrams.size(), 1u);
    EXPECT_TRUE(model.unigrams.contains("caf\xC3\xA9"));
}

TEST_F(ARPALanguageModelTests, LinesLongerThanAChunkAndManyChunksReadWhole) {
    std::string content = "\\1-grams:\n";
    // One word far longer than the file is read in at a time, followed by enough lines to cross
    // many chunk borders.
    const std::string longWord(100000, 'w');
    content += "-1.0\t" + longWord + "\n";
    for (int i = 0; i < 20000; ++i) {
        content += "-2.0\tword" + std::to_string(i) + "\t-0.5\n";
    }
    const ARPALanguageModel model = load(content);
    // 20000 numbered words plus the long one; a line cut at a border would change this count or
    // lose a key.
    EXPECT_EQ(model.unigrams.size(), 20001u);
    EXPECT_TRUE(model.unigrams.contains(longWord));
    EXPECT_EQ(model.unigrams.at("word19999").backoff, -0.5f * 2.3025851f);
}

TEST_F(ARPALanguageModelTests, AMissingFileCannotBeOpened) {
    const std::filesystem::path missing = folder_ / "missing.arpa";
    try {
        ARPALanguageModel::load(missing);
        ADD_FAILURE() << "no error";
    } catch (const ARPAError& error) {
        EXPECT_EQ(error.errorCase(), ARPAError::Case::cannotOpen);
        EXPECT_EQ(std::string(error.what()), "Cannot open ARPA file: " + missing.string());
    }
}

} // namespace
} // namespace kestrune
