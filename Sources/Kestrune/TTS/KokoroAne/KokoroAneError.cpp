/*
 * Builds the engine's errors: each named factory pairs one case with a finished English sentence
 * and passes both to the private constructor, which hands them to the CaseError base. The
 * factories return the error and do not throw it, so the caller writes the `throw`. Detail, stage
 * and shape arguments go into the text as given, without checks. predictionFailed is the one
 * factory that also stores the exception behind the failure.
 */
#include "KokoroAneError.h"

#include "Kestrune/Shared/Errors/ExceptionText.h"
#include "KokoroAneConstants.h"

#include <utility>

namespace kestrune {

KokoroAneError KokoroAneError::modelNotLoaded(const std::string& name) {
    // The braces call the private constructor implicitly; this works in a static member as long as
    // that constructor is not made explicit.
    return {Case::modelNotLoaded,
            "KokoroAne model '" + name + "' not loaded. Call initialize() first."};
}

KokoroAneError KokoroAneError::downloadFailed(const std::string& detail) {
    return {Case::downloadFailed, "KokoroAne download failed: " + detail};
}

KokoroAneError KokoroAneError::vocabMissing(const std::filesystem::path& file) {
    return {Case::vocabMissing, "KokoroAne vocab.json not found at " + file.string() + "."};
}

KokoroAneError KokoroAneError::vocabParseFailed(const std::filesystem::path& file,
                                                const std::string& reason) {
    return {Case::vocabParseFailed,
            "KokoroAne vocab.json at " + file.string() + " is malformed: " + reason};
}

KokoroAneError KokoroAneError::voicePackMissing(const std::filesystem::path& file) {
    return {Case::voicePackMissing, "KokoroAne voice pack not found at " + file.string() + "."};
}

KokoroAneError KokoroAneError::invalidVoicePack(const std::string& detail) {
    return {Case::invalidVoicePack, "KokoroAne voice pack is invalid: " + detail};
}

KokoroAneError KokoroAneError::phonemeSequenceTooLong(long long characterCount) {
    // The limit in the text is read from the constants, so it follows a change there. The count is
    // reported as passed; the comparison is the caller's job.
    return {Case::phonemeSequenceTooLong,
            "KokoroAne phoneme sequence has " + std::to_string(characterCount) +
                " characters (max " + std::to_string(KokoroAneConstants::maxPhonemeLength) + ")."};
}

KokoroAneError KokoroAneError::inputProcessingFailed(const std::string& detail) {
    return {Case::inputProcessingFailed, "KokoroAne input processing failed: " + detail};
}

KokoroAneError KokoroAneError::acousticFramesExceedCap(long long have, long long cap) {
    // With have = 2100 and cap = 2000 the text reads "T_a=2100 frames > MAX_FRAMES=2000". The
    // wording assumes that the caller has already found `have` to be the larger.
    return {Case::acousticFramesExceedCap,
            "KokoroAne PostAlbert produced T_a=" + std::to_string(have) +
                " frames > MAX_FRAMES=" + std::to_string(cap) + ". Chunk the input."};
}

KokoroAneError KokoroAneError::predictionFailed(const std::string& stage,
                                                std::exception_ptr underlying) {
    // The text is made while `underlying` still holds the exception; the move below gives the
    // pointer away, so the two steps must keep this order.
    const std::string description =
        "KokoroAne stage '" + stage + "' failed: " + exceptionText(underlying);
    return {Case::predictionFailed, description, std::move(underlying)};
}

KokoroAneError KokoroAneError::unexpectedOutputShape(const std::string& stage,
                                                     const std::string& expected,
                                                     const std::string& got) {
    return {Case::unexpectedOutputShape, "KokoroAne stage '" + stage +
                                             "' returned unexpected shape (expected " + expected +
                                             ", got " + got + ")."};
}

KokoroAneError KokoroAneError::audioConversionFailed(const std::string& detail) {
    return {Case::audioConversionFailed, "KokoroAne audio conversion failed: " + detail};
}

KokoroAneError::KokoroAneError(Case errorCase, const std::string& description,
                               std::exception_ptr underlying)
    : CaseError(errorCase, description), underlying_(std::move(underlying)) {}

} // namespace kestrune
