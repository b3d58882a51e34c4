/*
 * Builds an error through each factory function listed and checks that it carries the matching
 * case and the exact message. The tests of the phonemizer and the manager compare some of these
 * messages word for word, so a change of wording has to be made there as well.
 */
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrune::styleTTS2ErrorTests {

using Case = StyleTTS2Error::Case;

TEST(StyleTTS2ErrorTests, EveryCaseDescribesItself) {
    // Each row pairs an error with its expected case and text. textTooLong takes both numbers from
    // its caller, 300 and 256, whereas noBucketAvailable is given only 257 and supplies the 256 in
    // its message itself. inferenceFailed and invalidTensorShape place their first argument inside
    // the sentence, so the order of the arguments matters.
    const std::vector<std::pair<StyleTTS2Error, std::pair<Case, std::string>>> cases{
        {StyleTTS2Error::modelFileNotFound("bert_fp16.mlmodelc"),
         {Case::modelFileNotFound, "StyleTTS2 model file not found: bert_fp16.mlmodelc"}},
        {StyleTTS2Error::corruptedModel("bert_fp16.mlmodelc", "bad zip"),
         {Case::corruptedModel, "StyleTTS2 model appears corrupted: bert_fp16.mlmodelc (bad zip)"}},
        {StyleTTS2Error::downloadFailed("offline"),
         {Case::downloadFailed, "StyleTTS2 download failed: offline"}},
        {StyleTTS2Error::unsupportedReferenceAudio("no audio stream"),
         {Case::unsupportedReferenceAudio,
          "StyleTTS2 reference audio could not be loaded: no audio stream"}},
        {StyleTTS2Error::textTooLong(300, 256),
         {Case::textTooLong, "Text produced 300 tokens; StyleTTS2 max bucket holds 256."}},
        {StyleTTS2Error::noBucketAvailable(257),
         {Case::noBucketAvailable,
          "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256)."}},
        {StyleTTS2Error::phonemizationFailed("nothing"),
         {Case::phonemizationFailed, "StyleTTS2 phonemization failed: nothing"}},
        {StyleTTS2Error::inferenceFailed("bert", "expected 2 outputs, got 3"),
         {Case::inferenceFailed, "StyleTTS2 bert inference failed: expected 2 outputs, got 3"}},
        {StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]", "[1, 3]"),
         {Case::invalidTensorShape,
          "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got [1, 3]"}},
        {StyleTTS2Error::notInitialized(),
         {Case::notInitialized,
          "StyleTTS2 manager has not been initialized. Call initialize() first."}},
    };
    for (const auto& [error, expected] : cases) {
        // The expected message labels a mismatch, which tells the rows apart when one loop checks
        // them all.
        EXPECT_EQ(error.errorCase(), expected.first) << expected.second;
        EXPECT_EQ(std::string(error.what()), expected.second);
    }
}

} // namespace kestrune::styleTTS2ErrorTests
