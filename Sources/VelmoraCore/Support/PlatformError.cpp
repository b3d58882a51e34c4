/*
 * Stores a failure's domain, code and text, with the text also available through what().
 */
#include "PlatformError.h"

namespace velmora {

// The base class is initialised first, so it copies description before the last initialiser moves
// it away.
PlatformError::PlatformError(QString domain, int code, QString description)
    : std::runtime_error(description.toStdString())
    , domain_(std::move(domain))
    , code_(code)
    , description_(std::move(description)) {}

} // namespace velmora
