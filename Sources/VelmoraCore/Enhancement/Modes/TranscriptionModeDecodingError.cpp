/*
 * Gives the exception its text in two forms, UTF-8 and QString.
 */
#include "TranscriptionModeDecodingError.h"

#include <utility>

namespace velmora {

// The base class is initialised first, so the text is converted before it is moved away.
TranscriptionModeDecodingError::TranscriptionModeDecodingError(QString description)
    : std::runtime_error(description.toStdString()), description_(std::move(description)) {}

} // namespace velmora
