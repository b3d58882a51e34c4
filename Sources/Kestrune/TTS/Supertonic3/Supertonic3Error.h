/*
 * Declares the error type that the engine throws, together with the cases that tell its failures
 * apart. An error comes from the static factory named after its case, which takes the facts of the
 * failure and words the message itself. A new kind of failure therefore needs both an enumerator
 * and a factory.
 */
#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {

// The cases of Supertonic3Error.
enum class Supertonic3ErrorCase {
    modelFileNotFound,
    corruptedModel,
    downloadFailed,
    unsupportedLanguage,
    // The style file could not be opened or decoded.
    voiceStyleLoadFailed,
    // The style file decoded, but its stated dimensions are not the ones the models need.
    voiceStyleShapeMismatch,
    // Covers reading the character table as well as decoding it.
    unicodeIndexerLoadFailed,
    configLoadFailed,
    textTooLong,
    inferenceFailed,
    invalidTensorShape,
    notInitialized,
    // Also raised when the chunker finds nothing to speak in the text.
    emptyText,
};

// Every failure of the Supertonic-3 engine. what() is the user-facing
// description, always beginning "Supertonic3 ".
class Supertonic3Error : public CaseError<Supertonic3ErrorCase> {
public:
    using Case = Supertonic3ErrorCase;

    static Supertonic3Error modelFileNotFound(const std::string& name);
    static Supertonic3Error corruptedModel(const std::string& name, const std::string& underlying);
    static Supertonic3Error downloadFailed(const std::string& detail);
    // The message lists every available language.
    static Supertonic3Error unsupportedLanguage(const std::string& code);
    static Supertonic3Error voiceStyleLoadFailed(const std::string& path,
                                                 const std::string& underlying);
    static Supertonic3Error voiceStyleShapeMismatch(const std::string& component,
                                                    const std::vector<int>& expected,
                                                    const std::vector<int>& got);
    static Supertonic3Error unicodeIndexerLoadFailed(const std::string& detail);
    static Supertonic3Error configLoadFailed(const std::string& detail);
    static Supertonic3Error textTooLong(long long charCount, long long maxLength);
    static Supertonic3Error inferenceFailed(const std::string& stage,
                                            const std::string& underlying);
    static Supertonic3Error invalidTensorShape(const std::string& stage,
                                               const std::string& expected, const std::string& got);
    static Supertonic3Error notInitialized();
    static Supertonic3Error emptyText();

private:
    // Private, so outside code has to use a factory and the wording stays uniform.
    Supertonic3Error(Case errorCase, const std::string& description);
};

} // namespace kestrune
