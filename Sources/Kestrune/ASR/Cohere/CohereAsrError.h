#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of CohereAsrError.
enum class CohereAsrErrorCase {
    modelNotFound,
    encodingFailed,
    decodingFailed,
    invalidInput,
    generationFailed,
};

// A failure of the Cohere recognizer; what() is a fixed prefix for the case
// followed by the message.
class CohereAsrError : public CaseError<CohereAsrErrorCase> {
public:
    using Case = CohereAsrErrorCase;

    CohereAsrError(Case errorCase, std::string message);

    static CohereAsrError modelNotFound(std::string message);
    static CohereAsrError encodingFailed(std::string message);
    static CohereAsrError decodingFailed(std::string message);
    static CohereAsrError invalidInput(std::string message);
    static CohereAsrError generationFailed(std::string message);

    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

} // namespace kestrune
