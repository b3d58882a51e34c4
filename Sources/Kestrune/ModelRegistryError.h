#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A model hub address could not be formed. what() is "Invalid URL
// construction: " followed by the address text that did not parse.
class ModelRegistryError : public std::runtime_error {
public:
    enum class Case {
        invalidURL,
    };

    static ModelRegistryError invalidURL(std::string text);

    Case errorCase() const noexcept { return case_; }
    // The complete address text that failed to parse.
    const std::string& text() const noexcept { return text_; }

private:
    ModelRegistryError(Case errorCase, std::string text, const std::string& message);

    Case case_;
    std::string text_;
};

} // namespace kestrune
