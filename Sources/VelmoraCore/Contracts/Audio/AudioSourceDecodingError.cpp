/*
 * Copies the description to UTF-8 for the base class before the QString is moved into its member.
 */
#include "AudioSourceDecodingError.h"

#include <utility>

namespace velmora {

AudioSourceDecodingError::AudioSourceDecodingError(Kind kind, QString description)
    : std::runtime_error(description.toStdString())
    , kind_(kind)
    , description_(std::move(description)) {}

} // namespace velmora
