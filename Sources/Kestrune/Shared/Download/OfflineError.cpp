/*
 * Builds the exceptions for offline mode, composing the what() text from the arguments before
 * moving them into the fields.
 */
#include "OfflineError.h"

namespace kestrune {

OfflineError::OfflineError(Kind kind, std::string description)
    : std::runtime_error(std::move(description)), kind_(kind) {}

OfflineError OfflineError::networkDisabled(std::string operation) {
    OfflineError error(Kind::networkDisabled, "Kestrune offline mode: " + operation + " blocked");
    error.operation_ = std::move(operation);
    return error;
}

OfflineError OfflineError::modelMissing(std::string repo, std::vector<std::string> missing) {
    std::string joined;
    for (const std::string& name : missing) {
        // The separator goes before each name but the first: {"a", "b"} gives "a, b", and an empty
        // list leaves the text after the colon blank.
        joined += (joined.empty() ? "" : ", ") + name;
    }
    OfflineError error(Kind::modelMissing, "Kestrune offline mode: required models missing for " +
                                               repo + ": " + joined);
    error.repo_ = std::move(repo);
    error.missing_ = std::move(missing);
    return error;
}

} // namespace kestrune
