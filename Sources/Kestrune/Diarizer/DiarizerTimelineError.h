#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of DiarizerTimelineError.
enum class DiarizerTimelineErrorCase {
    misalignedFinalizedPredictions,
    misalignedTentativePredictions,
};

// A prediction array handed to a diarizer timeline whose length is not a
// multiple of the speaker count; what() is the case's description.
class DiarizerTimelineError : public CaseError<DiarizerTimelineErrorCase> {
public:
    using Case = DiarizerTimelineErrorCase;

    DiarizerTimelineError(Case errorCase, std::int64_t count, std::int64_t speakerCount);

    std::int64_t count() const noexcept { return count_; }
    std::int64_t speakerCount() const noexcept { return speakerCount_; }

    static std::string description(Case errorCase, std::int64_t count, std::int64_t speakerCount);

private:
    std::int64_t count_;
    std::int64_t speakerCount_;
};

} // namespace kestrune
