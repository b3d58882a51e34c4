/*
 * Builds the errors for a tokenizer.json that cannot be used. Each factory joins a fixed text with
 * the detail its caller passes and hands both to the private constructor, so case and description
 * are set in one place.
 */
#include "BpeTokenizerError.h"

namespace kestrune {

// Private, so an error's case cannot be paired with another case's text from outside.
BpeTokenizerError::BpeTokenizerError(Case errorCase, const std::string& description)
    : CaseError(errorCase, description) {}

BpeTokenizerError BpeTokenizerError::fileNotFound(const std::filesystem::path& file) {
    return BpeTokenizerError(Case::fileNotFound, "tokenizer.json not found at " + file.string());
}

BpeTokenizerError BpeTokenizerError::invalidJSON(const std::string& reason) {
    return BpeTokenizerError(Case::invalidJSON, "Invalid JSON: " + reason);
}

BpeTokenizerError BpeTokenizerError::missingField(const std::string& field) {
    return BpeTokenizerError(Case::missingField, "Missing required field: " + field);
}

BpeTokenizerError BpeTokenizerError::unsupportedTokenizerType(const std::string& type) {
    return BpeTokenizerError(Case::unsupportedTokenizerType,
                             "Unsupported tokenizer type: " + type + ". Only 'BPE' is supported.");
}

} // namespace kestrune
