#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>

namespace kestrune {

// The cases of AudioStreamError.
enum class AudioStreamErrorCase {
    bufferTooSmall,
    invalidChunkSkip,
    invalidChunkDuration,
};

// A stream that cannot be made from its arguments. The cases carry no
// message of their own; what() names the case.
class AudioStreamError : public CaseError<AudioStreamErrorCase> {
public:
    using Case = AudioStreamErrorCase;

    explicit AudioStreamError(Case errorCase);

private:
};

} // namespace kestrune
