#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {

// Offline mode refused a network access or found the models missing.
class OfflineError : public std::runtime_error {
public:
    enum class Kind {
        networkDisabled,
        modelMissing,
    };

    // "Kestrune offline mode: <operation> blocked"
    static OfflineError networkDisabled(std::string operation);
    // "Kestrune offline mode: required models missing for <repo>: a, b"
    static OfflineError modelMissing(std::string repo, std::vector<std::string> missing);

    Kind kind() const noexcept { return kind_; }
    const std::string& operation() const noexcept { return operation_; }
    const std::string& repo() const noexcept { return repo_; }
    const std::vector<std::string>& missing() const noexcept { return missing_; }

private:
    OfflineError(Kind kind, std::string description);

    Kind kind_;
    std::string operation_;
    std::string repo_;
    std::vector<std::string> missing_;
};

} // namespace kestrune
