#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of PocketTtsStateError.
enum class PocketTtsStateErrorCase {
    // A state tensor's element count differs from the values to write.
    stateBufferMismatch,
    // A state tensor is not float16, or is strided in a layout the
    // engine cannot walk.
    unsupportedStateLayout,
    // A required output of "generate" is absent or not a multi-array.
    missingOutput,
};

// A state tensor of the stateful model that the engine cannot move, or an
// output of "generate" it cannot read. It carries no user-facing text:
// what() names the case and its values for the log.
class PocketTtsStateError : public CaseError<PocketTtsStateErrorCase> {
public:
    using Case = PocketTtsStateErrorCase;

    static PocketTtsStateError stateBufferMismatch(std::string name, std::int64_t expected,
                                                   std::int64_t actual);
    static PocketTtsStateError unsupportedStateLayout(std::string name);
    static PocketTtsStateError missingOutput(std::string name);

    // The tensor or output name.
    const std::string& name() const noexcept { return name_; }
    // For stateBufferMismatch; 0 otherwise.
    std::int64_t expected() const noexcept { return expected_; }
    std::int64_t actual() const noexcept { return actual_; }

private:
    PocketTtsStateError(Case errorCase, std::string name, std::int64_t expected,
                        std::int64_t actual, const std::string& description);

    std::string name_;
    std::int64_t expected_;
    std::int64_t actual_;
};

} // namespace kestrune
