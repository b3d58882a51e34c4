#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A module the package opens at run time could not be found or opened, or
// is not a build of the interface the package expects. what() names the
// module and says where it was looked for or why it failed.
class LoadableModuleError : public std::runtime_error {
public:
    explicit LoadableModuleError(const std::string& message);
    ~LoadableModuleError() override;
};

} // namespace kestrune
