/*
 * Checks how user settings become the whisper_full_params struct that whisper.cpp reads. Each
 * conversion test builds a WhisperDecodingParameters from a language, a timestamp flag, advanced
 * settings, an optional abort token and a thread count, then reads the result back through
 * params(). The struct carries bare pointers for the language, the prompt and the abort flag, so
 * the tests keep the parameters object and the token alive while they look at it. The thread count
 * rule is a static function, tested apart from the rest.
 */
#include "VelmoraCore/Engines/Whisper/WhisperAbortToken.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"

#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora {
namespace {

// Turns a C string field into a value that compares by content, and keeps null distinct from "".
// The null check has to come first, because building a std::string from a null pointer is
// undefined behaviour.
std::optional<std::string> text(const char* value) {
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// Only an absent language and the exact lower-case "auto" end up as a null pointer. The match is
// case-sensitive, so "Auto" goes through unchanged, as do codes and full names; nothing is
// normalised on the way.
TEST(WhisperDecodingParametersTest, PassesTheLanguageUnlessItAsksForDetection) {
    struct Case {
        const char* name;
        std::optional<QString> language;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"\"auto\"", QStringLiteral("auto"), std::nullopt},
        {"capitalised Auto", QStringLiteral("Auto"), "Auto"},
        {"AUTO", QStringLiteral("AUTO"), "AUTO"},
        {"a code", QStringLiteral("de"), "de"},
        {"a name whisper.cpp knows", QStringLiteral("german"), "german"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters stay in a named local because the language is read through a pointer,
        // which must not outlive whatever holds the text.
        const WhisperDecodingParameters parameters(c.language, true, {}, nullptr, 3);
        EXPECT_EQ(text(parameters.params().language), c.expected);
    }
}

TEST(WhisperDecodingParametersTest, PassesAPromptOnlyWhenItHasText) {
    struct Case {
        const char* name;
        std::optional<QString> prompt;
        std::optional<std::string> expected;
    };
    // QString() is null while QStringLiteral("") is empty but not null; both must give a null
    // prompt, not a pointer to "". The umlauts in the last row show that the prompt arrives as
    // UTF-8.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"empty text", QStringLiteral(""), std::nullopt},
        {"words", QStringLiteral("Grüße, Dantrel."), "Grüße, Dantrel."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WhisperDecodingParameters parameters(QStringLiteral("en"), true,
                                                   WhisperAdvancedParams{.initialPrompt = c.prompt},
                                                   nullptr, 3);
        EXPECT_EQ(text(parameters.params().initial_prompt), c.expected);
    }
}

// A beam size above zero selects beam search, even a single beam; zero and negative values select
// greedy sampling.
TEST(WhisperDecodingParametersTest, BeamSizeChoosesTheStrategyAndKeepsItsOtherDefaults) {
    struct Case {
        std::int32_t beamSize;
        whisper_sampling_strategy strategy;
    };
    for (const Case c :
         {Case{-1, WHISPER_SAMPLING_GREEDY}, Case{0, WHISPER_SAMPLING_GREEDY},
          Case{1, WHISPER_SAMPLING_BEAM_SEARCH}, Case{5, WHISPER_SAMPLING_BEAM_SEARCH}}) {
        SCOPED_TRACE(c.beamSize);
        // The expected values come from the library's own defaults for the strategy, not from
        // written-out numbers, so a field that the constructor changes by accident shows up as a
        // difference.
        const whisper_full_params library = whisper_full_default_params(c.strategy);
        const WhisperDecodingParameters parameters(
            std::nullopt, true, WhisperAdvancedParams{.beamSize = c.beamSize}, nullptr, 3);
        const whisper_full_params& params = parameters.params();

        EXPECT_EQ(params.strategy, c.strategy);
        // A size of 5 is written through, whereas 0 or -1 must leave the library's greedy value in
        // place and not overwrite it.
        EXPECT_EQ(params.beam_search.beam_size,
                  c.beamSize > 0 ? c.beamSize : library.beam_search.beam_size);
        EXPECT_EQ(params.greedy.best_of, library.greedy.best_of);
        EXPECT_EQ(params.detect_language, library.detect_language);
        EXPECT_EQ(params.n_max_text_ctx, library.n_max_text_ctx);
        EXPECT_EQ(params.suppress_blank, library.suppress_blank);
        EXPECT_EQ(params.max_initial_ts, library.max_initial_ts);
        EXPECT_EQ(params.single_segment, library.single_segment);
    }
}

TEST(WhisperDecodingParametersTest, CarriesTheAdvancedSettingsAndSilencesWhisperOutput) {
    // Most of these values differ from the defaults checked at the end of the test: suppression is
    // off, translation and no-context are on. A setting that was dropped on the way would
    // therefore be noticed.
    const WhisperAdvancedParams advanced{
        .temperature = 0.3F,
        .beamSize = 0,
        .entropyThreshold = 2.8F,
        .temperatureIncrement = 0.1F,
        .logprobThreshold = -0.5F,
        .noSpeechThreshold = 0.4F,
        .suppressNonSpeechTokens = false,
        .translate = true,
        .targetLanguage = QStringLiteral("fr"),
        .noContext = true,
        .initialPrompt = std::nullopt,
    };
    for (const bool includeTimestamps : {true, false}) {
        SCOPED_TRACE(includeTimestamps);
        const WhisperDecodingParameters parameters(QStringLiteral("fr"), includeTimestamps,
                                                   advanced, nullptr, 7);
        const whisper_full_params& params = parameters.params();

        EXPECT_EQ(params.n_threads, 7);
        EXPECT_TRUE(params.translate);
        EXPECT_TRUE(params.no_context);
        // whisper.cpp's flag is the negative of ours, so running both values catches a missing
        // inversion as well as a constant.
        EXPECT_EQ(params.no_timestamps, !includeTimestamps);
        EXPECT_FALSE(params.print_special);
        EXPECT_FALSE(params.print_progress);
        EXPECT_FALSE(params.print_realtime);
        EXPECT_FALSE(params.print_timestamps);
        // Exact comparison of floats works here because the values are copied and no arithmetic is
        // done on them.
        EXPECT_EQ(params.temperature, 0.3F);
        EXPECT_EQ(params.temperature_inc, 0.1F);
        EXPECT_EQ(params.entropy_thold, 2.8F);
        EXPECT_EQ(params.logprob_thold, -0.5F);
        EXPECT_EQ(params.no_speech_thold, 0.4F);
        EXPECT_FALSE(params.suppress_nst);
    }

    // The defaults turn non-speech suppression on, which whisper.cpp leaves off.
    const WhisperDecodingParameters defaults(std::nullopt, true, {}, nullptr, 1);
    EXPECT_TRUE(defaults.params().suppress_nst);
    EXPECT_FALSE(defaults.params().translate);
    EXPECT_FALSE(defaults.params().no_context);
}

TEST(WhisperDecodingParametersTest, DecodesOnAllProcessorsButOneAndAtLeastOne) {
    struct Case {
        int processors;
        int threads;
    };
    // One processor is left free, with a floor of one thread: 4 gives 3, 1 would give 0 and is
    // raised to 1, and 0 would give -1 and is raised to 1 too. There is no upper cap in this
    // range, as 64 gives 63.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {15, 14}, {64, 63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processors);
        EXPECT_EQ(WhisperDecodingParameters::decodingThreadCount(c.processors), c.threads);
    }
    // The overload without an argument must apply the same rule to the processor count that Qt
    // reports.
    EXPECT_EQ(WhisperDecodingParameters::decodingThreadCount(),
              WhisperDecodingParameters::decodingThreadCount(QThread::idealThreadCount()));
}

TEST(WhisperDecodingParametersTest, HandsTheTokensFlagToTheAbortCallback) {
    const WhisperDecodingParameters withoutToken(std::nullopt, true, {}, nullptr, 1);
    EXPECT_EQ(withoutToken.params().abort_callback, nullptr);
    EXPECT_EQ(withoutToken.params().abort_callback_user_data, nullptr);

    // Declared before the parameters that refer to it: the callback's user data is the address of
    // the token's flag, so the token has to live at least as long as they do.
    WhisperAbortToken token;
    const WhisperDecodingParameters withToken(std::nullopt, true, {}, &token, 1);
    const whisper_full_params& params = withToken.params();
    // An ASSERT and not an EXPECT, since the lines below call through this pointer.
    ASSERT_NE(params.abort_callback, nullptr);
    EXPECT_EQ(params.abort_callback_user_data, token.flagAddress());
    EXPECT_FALSE(params.abort_callback(params.abort_callback_user_data));
    // The parameters are not rebuilt after abort(). The same callback and the same address now
    // give true, so the callback reads the flag anew and a decode under way can be stopped.
    token.abort();
    EXPECT_TRUE(params.abort_callback(params.abort_callback_user_data));
}

} // namespace
} // namespace velmora
