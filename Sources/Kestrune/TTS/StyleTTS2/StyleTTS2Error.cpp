/*
 * Builds each engine error from its case and a finished English sentence, so the wording lives
 * here and callers supply only the details. The factories do no checking; whatever text or number
 * they get is put into the message as it is.
 */
#include "StyleTTS2Error.h"

#include "StyleTTS2Constants.h"

namespace kestrune {

// Not explicit, which lets the factories below return a braced pair of case and text.
StyleTTS2Error::StyleTTS2Error(Case errorCase, const std::string& description)
    : CaseError(errorCase, description) {}

StyleTTS2Error StyleTTS2Error::modelFileNotFound(const std::string& fileName) {
    return {Case::modelFileNotFound, "StyleTTS2 model file not found: " + fileName};
}

StyleTTS2Error StyleTTS2Error::corruptedModel(const std::string& fileName,
                                              const std::string& underlying) {
    return {Case::corruptedModel,
            "StyleTTS2 model appears corrupted: " + fileName + " (" + underlying + ")"};
}

StyleTTS2Error StyleTTS2Error::downloadFailed(const std::string& detail) {
    return {Case::downloadFailed, "StyleTTS2 download failed: " + detail};
}

StyleTTS2Error StyleTTS2Error::unsupportedReferenceAudio(const std::string& detail) {
    return {Case::unsupportedReferenceAudio,
            "StyleTTS2 reference audio could not be loaded: " + detail};
}

// The limit is the caller's: 300 and 256 give "Text produced 300 tokens; StyleTTS2 max bucket
// holds 256."
StyleTTS2Error StyleTTS2Error::textTooLong(std::int64_t tokenCount, std::int64_t maxLength) {
    return {Case::textTooLong, "Text produced " + std::to_string(tokenCount) +
                                   " tokens; StyleTTS2 max bucket holds " +
                                   std::to_string(maxLength) + "."};
}

StyleTTS2Error StyleTTS2Error::noBucketAvailable(std::int64_t tokenCount) {
    // Reading the last element gives the largest bucket, now 256, only while bucketTokenSizes
    // stays in ascending order.
    return {Case::noBucketAvailable,
            "No StyleTTS2 token-axis bucket fits " + std::to_string(tokenCount) +
                " tokens (max bucket = " +
                std::to_string(StyleTTS2Constants::bucketTokenSizes.back()) + ")."};
}

StyleTTS2Error StyleTTS2Error::phonemizationFailed(const std::string& detail) {
    return {Case::phonemizationFailed, "StyleTTS2 phonemization failed: " + detail};
}

// `stage` lands in the middle of the sentence, so it reads best as a bare stage name.
StyleTTS2Error StyleTTS2Error::inferenceFailed(const std::string& stage,
                                               const std::string& underlying) {
    return {Case::inferenceFailed, "StyleTTS2 " + stage + " inference failed: " + underlying};
}

StyleTTS2Error StyleTTS2Error::invalidTensorShape(const std::string& stage,
                                                  const std::string& expected,
                                                  const std::string& got) {
    return {Case::invalidTensorShape,
            "StyleTTS2 " + stage + " tensor shape mismatch: expected " + expected + ", got " + got};
}

// Takes no detail, so the text is the same for every caller. StyleTTS2Manager throws it when a
// synthesis is asked for before initialize() or after cleanup().
StyleTTS2Error StyleTTS2Error::notInitialized() {
    return {Case::notInitialized,
            "StyleTTS2 manager has not been initialized. Call initialize() first."};
}

} // namespace kestrune
