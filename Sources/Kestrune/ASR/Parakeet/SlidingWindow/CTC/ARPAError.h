#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure to read an ARPA language model; what() is the description.
class ARPAError : public std::runtime_error {
public:
    enum class Case {
        cannotOpen,
    };

    // "Cannot open ARPA file: " followed by the path.
    static ARPAError cannotOpen(std::string path);

    Case errorCase() const noexcept { return case_; }
    const std::string& path() const noexcept { return path_; }

private:
    ARPAError(Case errorCase, const std::string& description, std::string path);

    Case case_;
    std::string path_;
};

} // namespace kestrune
