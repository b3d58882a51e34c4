#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of ARPAError.
enum class ARPAErrorCase {
    cannotOpen,
};

// A failure to read an ARPA language model; what() is the description.
class ARPAError : public CaseError<ARPAErrorCase> {
public:
    using Case = ARPAErrorCase;

    // "Cannot open ARPA file: " followed by the path.
    static ARPAError cannotOpen(std::string path);

    const std::string& path() const noexcept { return path_; }

private:
    ARPAError(Case errorCase, const std::string& description, std::string path);

    std::string path_;
};

} // namespace kestrune
