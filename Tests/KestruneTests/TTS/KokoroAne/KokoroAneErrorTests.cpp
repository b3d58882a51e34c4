/*
 * Fixes the exact message and the case value of the errors that the factory functions build. One
 * table pairs each factory call with both, and a second test looks at how a prediction failure
 * carries the exception that caused it. A reworded message has to be changed here too, and the
 * manager's tests compare some of the same texts.
 */
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(KokoroAneErrorTests, Descriptions) {
    const std::filesystem::path vocab = "/models/kokoro/vocab.json";
    const std::filesystem::path voice = "/models/kokoro/af_heart.bin";
    struct Case {
        // The error is built by the factory when the table is initialised, so a row tests the
        // stored state and not the call itself.
        KokoroAneError error;
        KokoroAneError::Case errorCase;
        const char* description;
    };
    // The limit of 510 is part of the error's own text, since the caller passes only the length
    // 600. The frame limit of 2000 is an argument. For a failed prediction the text after the
    // colon is the what() of the wrapped exception.
    const Case cases[] = {
        {KokoroAneError::modelNotLoaded("KokoroAlbert.mlmodelc"),
         KokoroAneError::Case::modelNotLoaded,
         "KokoroAne model 'KokoroAlbert.mlmodelc' not loaded. Call initialize() first."},
        {KokoroAneError::downloadFailed("HTTP 404"), KokoroAneError::Case::downloadFailed,
         "KokoroAne download failed: HTTP 404"},
        {KokoroAneError::vocabMissing(vocab), KokoroAneError::Case::vocabMissing,
         "KokoroAne vocab.json not found at /models/kokoro/vocab.json."},
        {KokoroAneError::vocabParseFailed(vocab, "not an object"),
         KokoroAneError::Case::vocabParseFailed,
         "KokoroAne vocab.json at /models/kokoro/vocab.json is malformed: not an object"},
        {KokoroAneError::voicePackMissing(voice), KokoroAneError::Case::voicePackMissing,
         "KokoroAne voice pack not found at /models/kokoro/af_heart.bin."},
        {KokoroAneError::invalidVoicePack("short"), KokoroAneError::Case::invalidVoicePack,
         "KokoroAne voice pack is invalid: short"},
        {KokoroAneError::phonemeSequenceTooLong(600), KokoroAneError::Case::phonemeSequenceTooLong,
         "KokoroAne phoneme sequence has 600 characters (max 510)."},
        {KokoroAneError::inputProcessingFailed("no words"),
         KokoroAneError::Case::inputProcessingFailed,
         "KokoroAne input processing failed: no words"},
        {KokoroAneError::acousticFramesExceedCap(2150, 2000),
         KokoroAneError::Case::acousticFramesExceedCap,
         "KokoroAne PostAlbert produced T_a=2150 frames > MAX_FRAMES=2000. Chunk the input."},
        {KokoroAneError::predictionFailed(
             "vocoder", std::make_exception_ptr(std::runtime_error("input 'x' is missing"))),
         KokoroAneError::Case::predictionFailed,
         "KokoroAne stage 'vocoder' failed: input 'x' is missing"},
        {KokoroAneError::unexpectedOutputShape("tail", "[1, 1, N]", "[1, 2]"),
         KokoroAneError::Case::unexpectedOutputShape,
         "KokoroAne stage 'tail' returned unexpected shape (expected [1, 1, N], got [1, 2])."},
        {KokoroAneError::audioConversionFailed("no samples"),
         KokoroAneError::Case::audioConversionFailed,
         "KokoroAne audio conversion failed: no samples"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorCase(), c.errorCase);
        // Both sides are C strings, so the contents must be compared; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(c.error.what(), c.description);
    }
}

TEST(KokoroAneErrorTests, PredictionFailureKeepsItsCause) {
    const auto cause = std::make_exception_ptr(std::out_of_range("index 9"));
    const KokoroAneError error = KokoroAneError::predictionFailed("albert", cause);
    // Rethrowing gives back the original dynamic type, so a caller can still tell an out_of_range
    // from other failures.
    EXPECT_THROW(std::rethrow_exception(error.underlying()), std::out_of_range);
    // An int is not a std::exception and has no text, so the description falls back to "unknown
    // error".
    EXPECT_STREQ(KokoroAneError::predictionFailed("albert", std::make_exception_ptr(42)).what(),
                 "KokoroAne stage 'albert' failed: unknown error");
}

} // namespace
} // namespace kestrune
