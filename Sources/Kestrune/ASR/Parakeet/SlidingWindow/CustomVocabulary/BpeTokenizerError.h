#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune {

// Why a tokenizer.json could not be read as a byte-pair-encoding tokenizer;
// what() is the case's description.
class BpeTokenizerError : public std::runtime_error {
public:
    enum class Case {
        fileNotFound,
        invalidJSON,
        missingField,
        unsupportedTokenizerType,
    };

    // "tokenizer.json not found at <path>"
    static BpeTokenizerError fileNotFound(const std::filesystem::path& file);
    // "Invalid JSON: <reason>"
    static BpeTokenizerError invalidJSON(const std::string& reason);
    // "Missing required field: <field path>"
    static BpeTokenizerError missingField(const std::string& field);
    // "Unsupported tokenizer type: <type>. Only 'BPE' is supported."
    static BpeTokenizerError unsupportedTokenizerType(const std::string& type);

    Case errorCase() const noexcept { return case_; }

private:
    BpeTokenizerError(Case errorCase, const std::string& description);

    Case case_;
};

} // namespace kestrune
