/*
 * Builds the error for an address that did not parse, keeping the bare text beside the message.
 */
#include "ModelRegistryError.h"

#include <utility>

namespace kestrune {

ModelRegistryError ModelRegistryError::invalidURL(std::string text) {
    // Built first, because the next statement moves the text away.
    const std::string message = "Invalid URL construction: " + text;
    return ModelRegistryError(Case::invalidURL, std::move(text), message);
}

ModelRegistryError::ModelRegistryError(Case errorCase, std::string text, const std::string& message)
    : CaseError(errorCase, message), text_(std::move(text)) {}

} // namespace kestrune
