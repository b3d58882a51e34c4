#pragma once

#include <stdexcept>

namespace kestrune {

// A failure of speaker diarization; what() is the case's fixed description.
class DiarizerError : public std::runtime_error {
public:
    enum class Case {
        // Aligned memory for a model array could not be obtained.
        memoryAllocationFailed,
        // A view into an array would reach beyond its bounds.
        invalidArrayBounds,
    };

    explicit DiarizerError(Case errorCase);

    Case errorCase() const noexcept { return case_; }

    static const char* description(Case errorCase);

private:
    Case case_;
};

} // namespace kestrune
