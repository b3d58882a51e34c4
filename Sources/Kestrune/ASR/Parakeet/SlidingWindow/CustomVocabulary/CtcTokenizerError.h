#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of CtcTokenizerError.
enum class CtcTokenizerErrorCase {
    tokenizerNotFound,
    missingFile,
    initializationFailed,
    applicationSupportNotFound,
};

// Why the CTC tokenizer could not be loaded; what() is the case's
// description.
class CtcTokenizerError : public CaseError<CtcTokenizerErrorCase> {
public:
    using Case = CtcTokenizerErrorCase;

    // "tokenizer.json not found at <path>"
    static CtcTokenizerError tokenizerNotFound(const std::filesystem::path& file);
    // "Missing required file '<name>' in <folder>"
    static CtcTokenizerError missingFile(const std::string& name,
                                         const std::filesystem::path& folder);
    // "Failed to initialize HuggingFace tokenizer: <the error's description>"
    static CtcTokenizerError initializationFailed(std::exception_ptr underlying);
    // The user's data folder is unknown.
    static CtcTokenizerError applicationSupportNotFound();

    // The error initializationFailed wraps; empty for the other cases.
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

private:
    CtcTokenizerError(Case errorCase, const std::string& description,
                      std::exception_ptr underlying = {});

    std::exception_ptr underlying_;
};

} // namespace kestrune
