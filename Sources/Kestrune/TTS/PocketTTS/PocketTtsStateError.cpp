/*
 * Builds the errors of the stateful engine: each factory composes the log text, then hands it to
 * the private constructor with the case and its values.
 */
#include "PocketTtsStateError.h"

#include <utility>

namespace kestrune {

PocketTtsStateError PocketTtsStateError::stateBufferMismatch(std::string name,
                                                             std::int64_t expected,
                                                             std::int64_t actual) {
    // The text is composed before the return statement, which moves the name away and leaves it
    // unfit for further use.
    const std::string description = "stateBufferMismatch(name: " + name +
                                    ", expected: " + std::to_string(expected) +
                                    ", actual: " + std::to_string(actual) + ")";
    return {Case::stateBufferMismatch, std::move(name), expected, actual, description};
}

PocketTtsStateError PocketTtsStateError::unsupportedStateLayout(std::string name) {
    const std::string description = "unsupportedStateLayout(name: " + name + ")";
    // The zeros fill the expected and actual counts, which have no meaning for this case.
    return {Case::unsupportedStateLayout, std::move(name), 0, 0, description};
}

PocketTtsStateError PocketTtsStateError::missingOutput(std::string name) {
    const std::string description = "missingOutput(" + name + ")";
    return {Case::missingOutput, std::move(name), 0, 0, description};
}

PocketTtsStateError::PocketTtsStateError(Case errorCase, std::string name, std::int64_t expected,
                                         std::int64_t actual, const std::string& description)
    : CaseError(errorCase, description)
    , name_(std::move(name))
    , expected_(expected)
    , actual_(actual) {}

} // namespace kestrune
