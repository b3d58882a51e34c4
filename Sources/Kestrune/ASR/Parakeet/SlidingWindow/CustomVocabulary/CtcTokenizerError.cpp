/*
 * Builds the errors of loading the CTC tokenizer, each with its case and a finished description.
 * One factory also keeps the exception that caused the failure, so a caller can rethrow or inspect
 * it.
 */
#include "CtcTokenizerError.h"

#include "Kestrune/Shared/Errors/ExceptionText.h"

namespace kestrune {

// The underlying pointer defaults to empty, which is how the factories without a cause leave it.
CtcTokenizerError::CtcTokenizerError(Case errorCase, const std::string& description,
                                     std::exception_ptr underlying)
    : CaseError(errorCase, description), underlying_(std::move(underlying)) {}

CtcTokenizerError CtcTokenizerError::tokenizerNotFound(const std::filesystem::path& file) {
    return CtcTokenizerError(Case::tokenizerNotFound,
                             "tokenizer.json not found at " + file.string());
}

CtcTokenizerError CtcTokenizerError::missingFile(const std::string& name,
                                                 const std::filesystem::path& folder) {
    return CtcTokenizerError(Case::missingFile,
                             "Missing required file '" + name + "' in " + folder.string());
}

CtcTokenizerError CtcTokenizerError::initializationFailed(std::exception_ptr underlying) {
    // The text is made before the pointer is moved: within a single call the arguments could be
    // evaluated in either order, and the text might then be read from an emptied pointer.
    const std::string description =
        "Failed to initialize HuggingFace tokenizer: " + exceptionText(underlying);
    return CtcTokenizerError(Case::initializationFailed, description, std::move(underlying));
}

CtcTokenizerError CtcTokenizerError::applicationSupportNotFound() {
    return CtcTokenizerError(Case::applicationSupportNotFound,
                             "The data folder directory not found");
}

} // namespace kestrune
