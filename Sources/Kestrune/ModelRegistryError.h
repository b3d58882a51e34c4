#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of ModelRegistryError.
enum class ModelRegistryErrorCase {
    invalidURL,
};

// A model hub address could not be formed. what() is "Invalid URL
// construction: " followed by the address text that did not parse.
class ModelRegistryError : public CaseError<ModelRegistryErrorCase> {
public:
    using Case = ModelRegistryErrorCase;

    static ModelRegistryError invalidURL(std::string text);

    // The complete address text that failed to parse.
    const std::string& text() const noexcept { return text_; }

private:
    ModelRegistryError(Case errorCase, std::string text, const std::string& message);

    std::string text_;
};

} // namespace kestrune
