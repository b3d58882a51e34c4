#include "LoadableModuleError.h"

namespace kestrune {

LoadableModuleError::LoadableModuleError(const std::string& message)
    : std::runtime_error(message) {}

LoadableModuleError::~LoadableModuleError() = default;

} // namespace kestrune
