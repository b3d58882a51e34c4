#include "PlatformError.h"

namespace kestrune {

PlatformError::PlatformError(std::string domain, int code, std::string description)
    : std::runtime_error(description)
    , domain_(std::move(domain))
    , code_(code)
    , description_(std::move(description)) {}

} // namespace kestrune
