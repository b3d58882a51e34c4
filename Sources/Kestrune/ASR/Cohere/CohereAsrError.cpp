/*
 * Builds the recognizer's errors: each named factory pairs its case with the caller's message, and
 * the constructor passes the prefixed text to the base class while keeping the bare message for
 * message().
 */
#include "CohereAsrError.h"

namespace kestrune {
namespace {

std::string prefix(CohereAsrError::Case errorCase) {
    switch (errorCase) {
    case CohereAsrError::Case::modelNotFound:
        return "Model not found: ";
    case CohereAsrError::Case::encodingFailed:
        return "Encoding failed: ";
    case CohereAsrError::Case::decodingFailed:
        return "Decoding failed: ";
    case CohereAsrError::Case::invalidInput:
        return "Invalid input: ";
    case CohereAsrError::Case::generationFailed:
        return "Generation failed: ";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the text
    // is then the message alone.
    return {};
}

} // namespace

// The base is initialised before message_, so the prefix is joined to the intact message and the
// move comes last.
CohereAsrError::CohereAsrError(Case errorCase, std::string message)
    : CaseError(errorCase, prefix(errorCase) + message), message_(std::move(message)) {}

CohereAsrError CohereAsrError::modelNotFound(std::string message) {
    return {Case::modelNotFound, std::move(message)};
}

CohereAsrError CohereAsrError::encodingFailed(std::string message) {
    return {Case::encodingFailed, std::move(message)};
}

CohereAsrError CohereAsrError::decodingFailed(std::string message) {
    return {Case::decodingFailed, std::move(message)};
}

CohereAsrError CohereAsrError::invalidInput(std::string message) {
    return {Case::invalidInput, std::move(message)};
}

CohereAsrError CohereAsrError::generationFailed(std::string message) {
    return {Case::generationFailed, std::move(message)};
}

} // namespace kestrune
