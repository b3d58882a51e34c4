#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of BpeTokenizerError.
enum class BpeTokenizerErrorCase {
    fileNotFound,
    invalidJSON,
    missingField,
    unsupportedTokenizerType,
};

// Why a tokenizer.json could not be read as a byte-pair-encoding tokenizer;
// what() is the case's description.
class BpeTokenizerError : public CaseError<BpeTokenizerErrorCase> {
public:
    using Case = BpeTokenizerErrorCase;

    // "tokenizer.json not found at <path>"
    static BpeTokenizerError fileNotFound(const std::filesystem::path& file);
    // "Invalid JSON: <reason>"
    static BpeTokenizerError invalidJSON(const std::string& reason);
    // "Missing required field: <field path>"
    static BpeTokenizerError missingField(const std::string& field);
    // "Unsupported tokenizer type: <type>. Only 'BPE' is supported."
    static BpeTokenizerError unsupportedTokenizerType(const std::string& type);

private:
    BpeTokenizerError(Case errorCase, const std::string& description);
};

} // namespace kestrune
