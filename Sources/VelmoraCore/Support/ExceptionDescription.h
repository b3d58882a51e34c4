#pragma once

#include <QString>

#include <exception>

namespace velmora {

// What a caught failure says: the message of a standard exception, or
// "unknown error" for anything else.
QString describeException(const std::exception_ptr& failure);

} // namespace velmora
