/*
 * Turns each error case into a fixed text, which the constructor hands to std::runtime_error; a
 * value outside the enumerators gives an empty text.
 */
#include "DiarizerError.h"

namespace kestrune {

DiarizerError::DiarizerError(Case errorCase)
    : std::runtime_error(description(errorCase)), case_(errorCase) {}

const char* DiarizerError::description(Case errorCase) {
    switch (errorCase) {
    case Case::memoryAllocationFailed:
        return "Failed to allocate CPU-aligned memory.";
    case Case::invalidArrayBounds:
        return "Array bounds exceeded for zero-copy view.";
    }
    return "";
}

} // namespace kestrune
