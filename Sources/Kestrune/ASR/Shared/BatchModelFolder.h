#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrune {

// The files of a batch recognizer's model folder: its models, stored
// compiled ("<name>.mlmodelc") or as packages ("<name>.mlpackage"), and its
// "vocab.json".
class BatchModelFolder {
public:
    BatchModelFolder() = delete;

    static constexpr std::string_view vocabularyFileName = "vocab.json";
    static constexpr std::string_view vocabularyParseFailure =
        "Failed to parse vocab.json (expected array or dict)";

    // The package's models folder: the user's data folder + "Kestrune" +
    // "Models", or the temporary folder + "Kestrune" + "Models" when the
    // environment names no data folder.
    static std::filesystem::path modelsRoot();

    // The compiled model when it is there; else the package, compiled into
    // a temporary copy that is removed once loaded. Throws
    // ASRError::processingFailed(notFoundPrefix + name) when neither is
    // there; load and compile errors pass through unchanged.
    static ml::MLModel loadModel(const std::filesystem::path& folder, std::string_view name,
                                 const ml::MLModelConfiguration& configuration,
                                 std::string_view notFoundPrefix);

    // "vocab.json" of the folder: a list of strings (the id is the index)
    // or an object of strings keyed by decimal ids (other keys skipped).
    // Read errors pass through; text that is not JSON or of another shape
    // throws ASRError::processingFailed(vocabularyParseFailure).
    static ParakeetVocabulary loadVocabulary(const std::filesystem::path& folder);

    // Whether something stands at `path` (a dangling link counts).
    static bool exists(const std::filesystem::path& path);
};

} // namespace kestrune
