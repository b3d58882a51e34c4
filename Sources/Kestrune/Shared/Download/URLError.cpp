/*
 * Builds the exception from its code and a ready-made description.
 */
#include "URLError.h"

namespace kestrune {

URLError::URLError(Code code, std::string description)
    : std::runtime_error(std::move(description)), code_(code) {}

} // namespace kestrune
