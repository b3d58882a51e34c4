/*
 * Pins the exact message and the case tag of errors built by the Supertonic3Error factories. A
 * single table pairs a built error with its expected tag and full text, and one loop checks both
 * through errorCase() and what(). Any rewording of a message therefore has to be made here as
 * well.
 */
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace supertonic3ErrorTests {

using Case = Supertonic3Error::Case;

// The sample arguments differ within a call, so swapped parameters show up in the text.
// textTooLong(90, 70) takes the actual length first and the limit second, while the two shape
// errors take the expected shape first and the received one second. The language list is compared
// as literal text, so adding or reordering a language changes that row.
TEST(Supertonic3ErrorTests, EachCaseHasItsMessage) {
    const struct {
        Supertonic3Error error;
        Case errorCase;
        // Held as std::string so that the comparison with what() is by content and not by pointer.
        std::string message;
    } cases[] = {
        {Supertonic3Error::modelFileNotFound("Vocoder.mlmodelc"), Case::modelFileNotFound,
         "Supertonic3 model file not found: Vocoder.mlmodelc"},
        {Supertonic3Error::corruptedModel("TextEncoder.mlmodelc", "bad archive"),
         Case::corruptedModel,
         "Supertonic3 model appears corrupted: TextEncoder.mlmodelc (bad archive)"},
        {Supertonic3Error::downloadFailed("voice F3 missing after download"), Case::downloadFailed,
         "Supertonic3 download failed: voice F3 missing after download"},
        {Supertonic3Error::unsupportedLanguage("zh"), Case::unsupportedLanguage,
         "Supertonic3 unsupported language 'zh'. Available: en, ko, ja, ar, bg, cs, da, de, el, "
         "es, et, fi, fr, hi, hr, hu, id, it, lt, lv, nl, pl, pt, ro, ru, sk, sl, sv, tr, uk, "
         "vi, na"},
        {Supertonic3Error::voiceStyleLoadFailed("/tmp/F1.json", "decode: oops"),
         Case::voiceStyleLoadFailed,
         "Supertonic3 voice style load failed at /tmp/F1.json: decode: oops"},
        {Supertonic3Error::voiceStyleShapeMismatch("style_ttl", {1, 50, 256}, {50, 256}),
         Case::voiceStyleShapeMismatch,
         "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [50, 256]"},
        {Supertonic3Error::unicodeIndexerLoadFailed("no file"), Case::unicodeIndexerLoadFailed,
         "Supertonic3 unicode_indexer.json load failed: no file"},
        {Supertonic3Error::configLoadFailed("no key"), Case::configLoadFailed,
         "Supertonic3 tts.json load failed: no key"},
        {Supertonic3Error::textTooLong(90, 70), Case::textTooLong,
         "Supertonic3 input chunk has 90 chars; max chunk length is 70."},
        {Supertonic3Error::inferenceFailed("vocoder", "out of memory"), Case::inferenceFailed,
         "Supertonic3 vocoder inference failed: out of memory"},
        {Supertonic3Error::invalidTensorShape("tensor", "[1, 50, 256]", "len=12"),
         Case::invalidTensorShape,
         "Supertonic3 tensor tensor shape mismatch: expected [1, 50, 256], got len=12"},
        {Supertonic3Error::notInitialized(), Case::notInitialized,
         "Supertonic3 manager has not been initialized. Call initialize() first."},
        {Supertonic3Error::emptyText(), Case::emptyText,
         "Supertonic3 received empty text after normalization."},
    };
    // The bindings follow the declaration order of the struct's members, so a new member must be
    // added here too.
    for (const auto& [error, errorCase, message] : cases) {
        EXPECT_EQ(error.errorCase(), errorCase);
        EXPECT_EQ(error.what(), message);
    }
}

} // namespace supertonic3ErrorTests
} // namespace kestrune
