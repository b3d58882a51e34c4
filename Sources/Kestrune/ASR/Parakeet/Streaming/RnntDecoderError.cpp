/*
 * Builds the message from the name before moving it into name_, which works because the base is
 * initialized first.
 */
#include "RnntDecoderError.h"

namespace kestrune {

RnntDecoderError::RnntDecoderError(std::string name)
    : std::runtime_error("RNNT decoder missing expected output: " + name), name_(std::move(name)) {}

RnntDecoderError RnntDecoderError::missingOutput(std::string name) {
    return RnntDecoderError(std::move(name));
}

} // namespace kestrune
