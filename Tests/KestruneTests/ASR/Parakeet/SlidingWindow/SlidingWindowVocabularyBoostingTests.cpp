#include "ASR/Parakeet/FrameEchoModels.h"
#include "ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/ScriptedCtcModels.h"
#include "ASR/Parakeet/SlidingWindow/SlidingWindowTestAudio.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CtcTokenizerError.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace slidingWindowVocabularyBoostingTests {

using test::drain;
using test::FrameEchoModels;
using test::streamSeconds;
using testing::HasSubstr;

constexpr std::string_view category = "SlidingWindowASR";

// The CTC models' pieces: "f" is 0, the digits 1 to 10, the word boundary
// 11; the blank is 12, the vocabulary's size.
constexpr std::int64_t boundaryId = 11;
constexpr std::int64_t ctcVocabularySize = 12;

std::vector<std::int64_t> ctcIds(std::string_view text) {
    std::vector<std::int64_t> ids;
    for (const char c : text) {
        ids.push_back(c == 'f' ? 0 : c - '0' + 1);
    }
    return ids;
}

CustomVocabularyTerm term(const std::string& text) {
    return CustomVocabularyTerm(text, std::nullopt, std::nullopt, std::nullopt, ctcIds(text));
}

CustomVocabularyContext vocabularyOf(std::vector<CustomVocabularyTerm> terms,
                                     float minSimilarity = 0.5F) {
    return CustomVocabularyContext(std::move(terms), 0.5F, -12.0F, minSimilarity, 0.54F, 3);
}

// Terms of the digits 7, 8 and 9 alone, like nothing the transcripts hold.
std::vector<CustomVocabularyTerm> fillers(int count) {
    std::vector<CustomVocabularyTerm> terms;
    for (int index = 0; index < count; ++index) {
        std::string text = "77";
        for (int rest = index; rest > 0; rest /= 3) {
            text += char('7' + rest % 3);
        }
        terms.push_back(term(text));
    }
    return terms;
}

// The live recognizer over FrameEchoModels, whose words read "f0 f10 f20 ...",
// with the CTC tokenizer where the rescorer looks for it (a temporary data
// folder) and scripted CTC models whose every frame is almost surely blank,
// so no term is spotted outright and only the rescorer's weighing of a term
// against the words it resembles can change the text.
class SlidingWindowVocabularyBoostingTests : public testing::Test {
protected:
    SlidingWindowVocabularyBoostingTests() {
        nlohmann::json vocab = nlohmann::json::object();
        vocab["f"] = 0;
        for (char digit = '0'; digit <= '9'; ++digit) {
            vocab[std::string(1, digit)] = digit - '0' + 1;
        }
        vocab["\u2581"] = boundaryId;
        const nlohmann::json document{
            {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", nlohmann::json::array()}}}};
        const std::filesystem::path folder =
            CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "tokenizer.json", std::ios::binary | std::ios::trunc)
            << document.dump();

        ctc_.frameCount = 188;
        ctc_.vocabularySize = ctcVocabularySize + 1;
        ctc_.logits = std::vector<float>(std::size_t(188 * (ctcVocabularySize + 1)), 0.0F);
        for (std::size_t frame = 0; frame < 188; ++frame) {
            ctc_.logits[frame * std::size_t(ctcVocabularySize + 1) + ctcVocabularySize] = 15.0F;
        }
    }
    ~SlidingWindowVocabularyBoostingTests() override { std::filesystem::remove_all(root_); }

    CtcModels ctcModels() const {
        CtcModels models = ctc_.models();
        for (std::int64_t id = 0; id < ctcVocabularySize; ++id) {
            models.vocabulary.emplace(id, "piece" + std::to_string(id));
        }
        return models;
    }

    std::unique_ptr<SlidingWindowAsrManager> started(const CustomVocabularyContext& vocabulary) {
        auto manager = std::make_unique<SlidingWindowAsrManager>();
        manager->loadModels(echo_.models());
        manager->configureVocabularyBoosting(vocabulary, ctcModels());
        manager->startStreaming(AudioSource::microphone);
        return manager;
    }

    std::vector<std::string> messages() const { return logs_.sink().messages(category); }

    std::size_t countContaining(const std::string& part) const {
        const std::vector<std::string> all = messages();
        return std::size_t(std::ranges::count_if(all, [&](const std::string& message) {
            return message.find(part) != std::string::npos;
        }));
    }

    const std::filesystem::path root_ = test::temporaryTestFolder("sliding-boost");
    const test::EnvironmentOverride dataHome_{"XDG_DATA_HOME", (root_ / "data").string()};
    const test::RecordingLogSink::Installation logs_ = test::RecordingLogSink::install();
    const FrameEchoModels echo_;
    test::ScriptedCtcModels ctc_;
};

TEST_F(SlidingWindowVocabularyBoostingTests, TheVocabularysSizeDecidesItsKind) {
    for (const int size : {10, 11, 101}) {
        SlidingWindowAsrManager manager;
        manager.configureVocabularyBoosting(vocabularyOf(fillers(size)), ctcModels());
    }
    EXPECT_EQ(countContaining("Vocabulary boosting configured with 10 terms (isLargeVocab: false)"),
              1u);
    EXPECT_EQ(countContaining("Vocabulary boosting configured with 11 terms (isLargeVocab: true)"),
              1u);
    EXPECT_EQ(countContaining("Vocabulary boosting configured with 101 terms (isLargeVocab: true)"),
              1u);
}

TEST_F(SlidingWindowVocabularyBoostingTests, AFavouredTermReachesTheUpdateAndTheFinalText) {
    // "f199" reads like the words "f10" and "f100" to "f160" with a
    // similarity of 0.5 exactly: enough for a small vocabulary, too little
    // for larger ones (0.55 and 0.6) or for a vocabulary asking 0.7 itself.
    struct Case {
        int terms;
        float vocabularyMinSimilarity;
        bool favoured;
    };
    for (const Case& c : {Case{10, 0.5F, true}, Case{11, 0.5F, false}, Case{101, 0.5F, false},
                          Case{10, 0.7F, false}}) {
        SCOPED_TRACE(testing::Message() << c.terms << " terms, " << c.vocabularyMinSimilarity);
        std::vector<CustomVocabularyTerm> terms = fillers(c.terms - 1);
        terms.push_back(term("f199"));
        const auto manager = started(vocabularyOf(terms, c.vocabularyMinSimilarity));
        const auto updates = manager->transcriptionUpdates();

        streamSeconds(*manager, 0, 13);
        const std::optional<SlidingWindowTranscriptionUpdate> update = updates.next();
        ASSERT_TRUE(update.has_value());
        EXPECT_TRUE(update->isConfirmed);
        const std::string text = manager->finish();

        EXPECT_EQ(update->text.find("f199") != std::string::npos, c.favoured) << update->text;
        EXPECT_EQ(text.find("f199") != std::string::npos, c.favoured) << text;
        EXPECT_THAT(text, HasSubstr("f0 "));
    }
    // Only in the favoured case, once for each of its two confirmed windows
    // (the streamed one and the flushed rest).
    EXPECT_EQ(countContaining("Vocabulary rescoring applied "), 2u);
}

// With boosting the final text is made of the windows' texts: a confirmed
// window followed by one that is not (the short rest of the audio, heard
// with little confidence) keeps its text there.
TEST_F(SlidingWindowVocabularyBoostingTests, AConfirmedWindowKeepsItsTextWhenTheNextIsNot) {
    FrameEchoModels::Options options;
    options.tokensForWindow = [](std::int64_t startFrame) {
        return test::EchoTokens{10, startFrame < 200 ? 0.9F : 0.5F};
    };
    const FrameEchoModels echo(options);
    SlidingWindowAsrManager manager;
    manager.loadModels(echo.models());
    manager.configureVocabularyBoosting(vocabularyOf(fillers(1)), ctcModels());
    manager.startStreaming(AudioSource::microphone);
    const auto updates = manager.transcriptionUpdates();

    streamSeconds(manager, 0, 24);
    const std::string text = manager.finish();
    manager.cancel();
    const std::vector<SlidingWindowTranscriptionUpdate> received = drain(updates);

    ASSERT_EQ(received.size(), 3u);
    EXPECT_TRUE(received[0].isConfirmed);
    EXPECT_TRUE(received[1].isConfirmed);
    EXPECT_FALSE(received[2].isConfirmed);
    EXPECT_EQ(text, received[0].text + " " + received[1].text + " " + received[2].text);
    EXPECT_EQ(manager.confirmedTranscript(), received[0].text + " " + received[1].text);
}

TEST_F(SlidingWindowVocabularyBoostingTests, UnconfirmedWindowsAreNeverSpotted) {
    const auto manager = started(vocabularyOf({term("f100")}));

    // Nine seconds: one window, decoded before enough audio for confirmation.
    streamSeconds(*manager, 0, 9);
    EXPECT_FALSE(manager->finish().empty());

    EXPECT_EQ(manager->processedChunks(), 1);
    EXPECT_EQ(ctc_.record->encoderRuns, 0);
}

TEST_F(SlidingWindowVocabularyBoostingTests, ASpottingFailureOnlyWarns) {
    ctc_.failingRun = 1;
    const auto manager = started(vocabularyOf({term("f100")}));
    const auto updates = manager->transcriptionUpdates();

    streamSeconds(*manager, 0, 13);
    const std::optional<SlidingWindowTranscriptionUpdate> update = updates.next();

    ASSERT_TRUE(update.has_value());
    EXPECT_TRUE(update->isConfirmed);
    EXPECT_THAT(update->text, HasSubstr("f10 "));
    EXPECT_EQ(countContaining("Vocabulary rescoring failed: "), 1u);
    EXPECT_EQ(manager->failedWindowCount(), 0);
}

TEST_F(SlidingWindowVocabularyBoostingTests, WithoutItsTokenizerBoostingStaysOff) {
    std::filesystem::remove(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m) /
                            "tokenizer.json");
    SlidingWindowAsrManager manager;
    manager.loadModels(echo_.models());
    EXPECT_THROW(manager.configureVocabularyBoosting(vocabularyOf({term("f100")}), ctcModels()),
                 CtcTokenizerError);
    manager.startStreaming(AudioSource::microphone);
    streamSeconds(manager, 0, 13);

    // The final text comes from the tokens again, and nothing was spotted.
    EXPECT_THAT(manager.finish(), HasSubstr("f10 "));
    EXPECT_EQ(ctc_.record->encoderRuns, 0);
}

} // namespace slidingWindowVocabularyBoostingTests
} // namespace
} // namespace kestrune
