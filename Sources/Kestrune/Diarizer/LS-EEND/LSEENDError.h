#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of LSEENDError.
enum class LSEENDErrorCase {
    initializationFailed,
    inferenceFailed,
    invalidInputSize,
    notInitialized,
};

// A failure of the LS-EEND model, its feature session or its diarizer;
// what() is the message the case carries (empty for notInitialized).
class LSEENDError : public CaseError<LSEENDErrorCase> {
public:
    using Case = LSEENDErrorCase;

    static LSEENDError initializationFailed(std::string message);
    static LSEENDError inferenceFailed(std::string message);
    static LSEENDError invalidInputSize(std::string message);
    static LSEENDError notInitialized();
    // invalidInputSize with "Input size mismatch: new=<given> expected=<expected>".
    static LSEENDError inputSizeMismatch(long long given, long long expected);

private:
    LSEENDError(Case errorCase, const std::string& message);
};

} // namespace kestrune
