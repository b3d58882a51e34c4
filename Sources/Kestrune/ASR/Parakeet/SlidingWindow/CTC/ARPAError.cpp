#include "ARPAError.h"

#include <utility>

namespace kestrune {

ARPAError::ARPAError(Case errorCase, const std::string& description, std::string path)
    : std::runtime_error(description), case_(errorCase), path_(std::move(path)) {}

ARPAError ARPAError::cannotOpen(std::string path) {
    const std::string description = "Cannot open ARPA file: " + path;
    return ARPAError(Case::cannotOpen, description, std::move(path));
}

} // namespace kestrune
