/*
 * Keeps the kind of failure, the folder and the feature beside the message that std::runtime_error
 * holds.
 */
#include "MLModelError.h"

namespace kestrune::ml {

MLModelError::MLModelError(Code code, std::filesystem::path modelFolder, std::string featureName,
                           const std::string& message)
    : std::runtime_error(message)
    , code_(code)
    , modelFolder_(std::move(modelFolder))
    , featureName_(std::move(featureName)) {}

// Defined out of line to give the vtable one home.
MLModelError::~MLModelError() = default;

} // namespace kestrune::ml
