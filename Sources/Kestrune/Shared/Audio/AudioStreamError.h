#pragma once

#include <stdexcept>

namespace kestrune {

// A stream that cannot be made from its arguments. The cases carry no
// message of their own; what() names the case.
class AudioStreamError : public std::runtime_error {
public:
    enum class Case {
        bufferTooSmall,
        invalidChunkSkip,
        invalidChunkDuration,
    };

    explicit AudioStreamError(Case errorCase);

    Case errorCase() const noexcept { return case_; }

private:
    Case case_;
};

} // namespace kestrune
