/*
 * Builds every LS-EEND error through a named factory over a private constructor, so a case and its
 * message are set together.
 */
#include "LSEENDError.h"

namespace kestrune {

LSEENDError::LSEENDError(Case errorCase, const std::string& message)
    : CaseError(errorCase, message) {}

LSEENDError LSEENDError::initializationFailed(std::string message) {
    return {Case::initializationFailed, message};
}

LSEENDError LSEENDError::inferenceFailed(std::string message) {
    return {Case::inferenceFailed, message};
}

LSEENDError LSEENDError::invalidInputSize(std::string message) {
    return {Case::invalidInputSize, message};
}

LSEENDError LSEENDError::notInitialized() {
    return {Case::notInitialized, ""};
}

// Both numbers are element counts, not bytes: 10 values offered to an array of 12 read "new=10
// expected=12".
LSEENDError LSEENDError::inputSizeMismatch(long long given, long long expected) {
    return invalidInputSize("Input size mismatch: new=" + std::to_string(given) +
                            " expected=" + std::to_string(expected));
}

} // namespace kestrune
