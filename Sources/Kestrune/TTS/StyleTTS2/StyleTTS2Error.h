/*
 * Defines the engine's one exception type, which pairs a case that code can branch on with a
 * message for people. Code that fails calls the static factory named after the case and throws the
 * object it returns. A new kind of failure needs an enumerator and a matching factory.
 */
#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of StyleTTS2Error.
enum class StyleTTS2ErrorCase {
    modelFileNotFound,
    corruptedModel,
    downloadFailed,
    unsupportedReferenceAudio,
    // Carries a limit chosen by the caller, whereas noBucketAvailable takes its limit from the
    // constants.
    textTooLong,
    noBucketAvailable,
    phonemizationFailed,
    inferenceFailed,
    invalidTensorShape,
    notInitialized,
};

// Every failure of the StyleTTS2 engine. what() is the user-facing
// description; integers are written in decimal.
class StyleTTS2Error : public CaseError<StyleTTS2ErrorCase> {
public:
    using Case = StyleTTS2ErrorCase;

    static StyleTTS2Error modelFileNotFound(const std::string& fileName);
    // `underlying` is the cause in words, shown in parentheses after the file name.
    static StyleTTS2Error corruptedModel(const std::string& fileName,
                                         const std::string& underlying);
    static StyleTTS2Error downloadFailed(const std::string& detail);
    static StyleTTS2Error unsupportedReferenceAudio(const std::string& detail);
    static StyleTTS2Error textTooLong(std::int64_t tokenCount, std::int64_t maxLength);
    // The description names the largest token-axis bucket.
    static StyleTTS2Error noBucketAvailable(std::int64_t tokenCount);
    static StyleTTS2Error phonemizationFailed(const std::string& detail);
    static StyleTTS2Error inferenceFailed(const std::string& stage, const std::string& underlying);
    static StyleTTS2Error invalidTensorShape(const std::string& stage, const std::string& expected,
                                             const std::string& got);
    static StyleTTS2Error notInitialized();

private:
    // Private, so code elsewhere goes through a factory and cannot pair a case with unrelated
    // text.
    StyleTTS2Error(Case errorCase, const std::string& description);
};

} // namespace kestrune
