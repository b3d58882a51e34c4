/*
 * Builds the four kinds of model-set error, each factory pairing a readable description with the
 * raw value it was made from. For example, downloadFailed("timeout") describes itself as "Failed
 * to download ASR models: timeout" and keeps "timeout" as its payload.
 */
#include "AsrModelsError.h"

#include <utility>

namespace kestrune {

AsrModelsError::AsrModelsError(Case errorCase, const std::string& description, std::string payload,
                               std::filesystem::path location)
    : CaseError(errorCase, description)
    , payload_(std::move(payload))
    , location_(std::move(location)) {}

AsrModelsError AsrModelsError::modelNotFound(std::string name, std::filesystem::path location) {
    // The description has to be built before the return statement, which moves name and location
    // away.
    const std::string description = "ASR model '" + name + "' not found at: " + location.string();
    return AsrModelsError(Case::modelNotFound, description, std::move(name), std::move(location));
}

AsrModelsError AsrModelsError::downloadFailed(std::string message) {
    const std::string description = "Failed to download ASR models: " + message;
    return AsrModelsError(Case::downloadFailed, description, std::move(message), {});
}

AsrModelsError AsrModelsError::loadingFailed(std::string message) {
    const std::string description = "Failed to load ASR models: " + message;
    return AsrModelsError(Case::loadingFailed, description, std::move(message), {});
}

AsrModelsError AsrModelsError::modelCompilationFailed(std::string message) {
    // The advice on re-downloading goes into the description only; payload() stays the bare
    // message.
    const std::string description = "Failed to compile ASR models: " + message +
                                    ". Try deleting the models and re-downloading.";
    return AsrModelsError(Case::modelCompilationFailed, description, std::move(message), {});
}

} // namespace kestrune
