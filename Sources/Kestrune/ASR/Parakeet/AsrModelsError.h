#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of AsrModelsError.
enum class AsrModelsErrorCase {
    modelNotFound,
    downloadFailed,
    loadingFailed,
    modelCompilationFailed,
};

// A failure of the Parakeet model-set operations; what() is the case's
// description.
class AsrModelsError : public CaseError<AsrModelsErrorCase> {
public:
    using Case = AsrModelsErrorCase;

    // "ASR model '<name>' not found at: <path>"
    static AsrModelsError modelNotFound(std::string name, std::filesystem::path location);
    // "Failed to download ASR models: <message>"
    static AsrModelsError downloadFailed(std::string message);
    // "Failed to load ASR models: <message>"
    static AsrModelsError loadingFailed(std::string message);
    // "Failed to compile ASR models: <message>. Try deleting the models and
    // re-downloading."
    static AsrModelsError modelCompilationFailed(std::string message);

    // The model name of modelNotFound; the message of the other cases.
    const std::string& payload() const noexcept { return payload_; }
    // The location of modelNotFound; empty otherwise.
    const std::filesystem::path& location() const noexcept { return location_; }

private:
    AsrModelsError(Case errorCase, const std::string& description, std::string payload,
                   std::filesystem::path location);

    std::string payload_;
    std::filesystem::path location_;
};

} // namespace kestrune
