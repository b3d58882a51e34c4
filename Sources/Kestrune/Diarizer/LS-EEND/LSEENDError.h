#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the LS-EEND model, its feature session or its diarizer;
// what() is the message the case carries (empty for notInitialized).
class LSEENDError : public std::runtime_error {
public:
    enum class Case {
        initializationFailed,
        inferenceFailed,
        invalidInputSize,
        notInitialized,
    };

    static LSEENDError initializationFailed(std::string message);
    static LSEENDError inferenceFailed(std::string message);
    static LSEENDError invalidInputSize(std::string message);
    static LSEENDError notInitialized();
    // invalidInputSize with "Input size mismatch: new=<given> expected=<expected>".
    static LSEENDError inputSizeMismatch(long long given, long long expected);

    Case errorCase() const noexcept { return case_; }

private:
    LSEENDError(Case errorCase, const std::string& message);

    Case case_;
};

} // namespace kestrune
