/*
 * Builds the errors of the speech engine: each factory pairs one case with a finished sentence
 * that carries the caller's details. The sentence is composed here, so throwing code passes only
 * raw facts such as a path, a stage or two shapes. Two helpers turn lists into text, and the
 * private constructor hands the case and the sentence to the base class.
 */
#include "Supertonic3Error.h"

#include "Kestrune/ML/ShapeText.h"
#include "Supertonic3Constants.h"

#include <cstdint>

namespace kestrune {

namespace {

// Widens the ints to the 64-bit integers handed to ShapeText; the dimensions keep their order.
std::string bracketedDims(const std::vector<int>& dims) {
    return ShapeText::bracketed(std::vector<std::int64_t>(dims.begin(), dims.end()));
}

std::string joinedLanguages() {
    std::string joined;
    for (const std::string_view code : Supertonic3Constants::availableLanguages) {
        // An empty `joined` marks the first code, which gets no separator: "en", then "en, ko",
        // then "en, ko, ja".
        joined += joined.empty() ? "" : ", ";
        joined += code;
    }
    return joined;
}

} // namespace

Supertonic3Error Supertonic3Error::modelFileNotFound(const std::string& name) {
    return {Case::modelFileNotFound, "Supertonic3 model file not found: " + name};
}

Supertonic3Error Supertonic3Error::corruptedModel(const std::string& name,
                                                  const std::string& underlying) {
    return {Case::corruptedModel,
            "Supertonic3 model appears corrupted: " + name + " (" + underlying + ")"};
}

Supertonic3Error Supertonic3Error::downloadFailed(const std::string& detail) {
    return {Case::downloadFailed, "Supertonic3 download failed: " + detail};
}

// The quotes keep an empty code visible in the message, as ''.
Supertonic3Error Supertonic3Error::unsupportedLanguage(const std::string& code) {
    return {Case::unsupportedLanguage,
            "Supertonic3 unsupported language '" + code + "'. Available: " + joinedLanguages()};
}

// `underlying` starts with "decode: " when the style file was read but its content was refused,
// which tells a bad file from an unreadable one.
Supertonic3Error Supertonic3Error::voiceStyleLoadFailed(const std::string& path,
                                                        const std::string& underlying) {
    return {Case::voiceStyleLoadFailed,
            "Supertonic3 voice style load failed at " + path + ": " + underlying};
}

Supertonic3Error Supertonic3Error::voiceStyleShapeMismatch(const std::string& component,
                                                           const std::vector<int>& expected,
                                                           const std::vector<int>& got) {
    return {Case::voiceStyleShapeMismatch,
            "Supertonic3 voice style " + component + " shape mismatch: expected " +
                bracketedDims(expected) + ", got " + bracketedDims(got)};
}

Supertonic3Error Supertonic3Error::unicodeIndexerLoadFailed(const std::string& detail) {
    return {Case::unicodeIndexerLoadFailed,
            "Supertonic3 unicode_indexer.json load failed: " + detail};
}

Supertonic3Error Supertonic3Error::configLoadFailed(const std::string& detail) {
    return {Case::configLoadFailed, "Supertonic3 tts.json load failed: " + detail};
}

// Lengths of 80 and 70 give "Supertonic3 input chunk has 80 chars; max chunk length is 70."
Supertonic3Error Supertonic3Error::textTooLong(long long charCount, long long maxLength) {
    return {Case::textTooLong, "Supertonic3 input chunk has " + std::to_string(charCount) +
                                   " chars; max chunk length is " + std::to_string(maxLength) +
                                   "."};
}

// `stage` lands in the middle of the sentence, so it should be a short noun: "silence" gives
// "Supertonic3 silence inference failed: ...".
Supertonic3Error Supertonic3Error::inferenceFailed(const std::string& stage,
                                                   const std::string& underlying) {
    return {Case::inferenceFailed, "Supertonic3 " + stage + " inference failed: " + underlying};
}

Supertonic3Error Supertonic3Error::invalidTensorShape(const std::string& stage,
                                                      const std::string& expected,
                                                      const std::string& got) {
    return {Case::invalidTensorShape, "Supertonic3 " + stage + " tensor shape mismatch: expected " +
                                          expected + ", got " + got};
}

// Supertonic3Manager::synthesize throws this both before initialize() and after cleanup(), since
// both leave it without a synthesizer.
Supertonic3Error Supertonic3Error::notInitialized() {
    return {Case::notInitialized,
            "Supertonic3 manager has not been initialized. Call initialize() first."};
}

Supertonic3Error Supertonic3Error::emptyText() {
    return {Case::emptyText, "Supertonic3 received empty text after normalization."};
}

// Must stay non-explicit: the factories return a braced pair, and that form cannot call an
// explicit constructor.
Supertonic3Error::Supertonic3Error(Case errorCase, const std::string& description)
    : CaseError(errorCase, description) {}

} // namespace kestrune
