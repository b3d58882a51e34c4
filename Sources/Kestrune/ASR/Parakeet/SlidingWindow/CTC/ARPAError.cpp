/*
 * Builds the error for an unreadable ARPA file, keeping the path beside the message.
 */
#include "ARPAError.h"

#include <utility>

namespace kestrune {

ARPAError::ARPAError(Case errorCase, const std::string& description, std::string path)
    : CaseError(errorCase, description), path_(std::move(path)) {}

ARPAError ARPAError::cannotOpen(std::string path) {
    // Composed first, because the move below empties path.
    const std::string description = "Cannot open ARPA file: " + path;
    return ARPAError(Case::cannotOpen, description, std::move(path));
}

} // namespace kestrune
