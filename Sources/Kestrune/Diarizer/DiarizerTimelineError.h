#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrune {

// A prediction array handed to a diarizer timeline whose length is not a
// multiple of the speaker count; what() is the case's description.
class DiarizerTimelineError : public std::runtime_error {
public:
    enum class Case {
        misalignedFinalizedPredictions,
        misalignedTentativePredictions,
    };

    DiarizerTimelineError(Case errorCase, std::int64_t count, std::int64_t speakerCount);

    Case errorCase() const noexcept { return case_; }
    std::int64_t count() const noexcept { return count_; }
    std::int64_t speakerCount() const noexcept { return speakerCount_; }

    static std::string description(Case errorCase, std::int64_t count, std::int64_t speakerCount);

private:
    Case case_;
    std::int64_t count_;
    std::int64_t speakerCount_;
};

} // namespace kestrune
