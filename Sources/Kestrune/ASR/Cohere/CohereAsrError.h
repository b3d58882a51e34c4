#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the Cohere recognizer; what() is a fixed prefix for the case
// followed by the message.
class CohereAsrError : public std::runtime_error {
public:
    enum class Case {
        modelNotFound,
        encodingFailed,
        decodingFailed,
        invalidInput,
        generationFailed,
    };

    CohereAsrError(Case errorCase, std::string message);

    static CohereAsrError modelNotFound(std::string message);
    static CohereAsrError encodingFailed(std::string message);
    static CohereAsrError decodingFailed(std::string message);
    static CohereAsrError invalidInput(std::string message);
    static CohereAsrError generationFailed(std::string message);

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

private:
    Case case_;
    std::string message_;
};

} // namespace kestrune
