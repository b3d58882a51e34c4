/*
 * Finds, checks and loads the files of a model folder. A model goes through exists() twice at
 * most: the compiled form is tried first, and the package is compiled only when that form is
 * absent. Both kinds of missing or unusable content end in ASRError::processingFailed.
 */
#include "BatchModelFolder.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"

#include <optional>

namespace kestrune {

std::filesystem::path BatchModelFolder::modelsRoot() {
    const std::optional<std::filesystem::path> dataFolder =
        ml::MLModelConfigurationUtils::userDataDirectory();
    // temp_directory_path() is asked only without a data folder, and it throws when the system has
    // no usable one.
    const std::filesystem::path base =
        dataFolder ? *dataFolder : std::filesystem::temp_directory_path();
    return base / "Kestrune" / "Models";
}

ml::MLModel BatchModelFolder::loadModel(const std::filesystem::path& folder, std::string_view name,
                                        const ml::MLModelConfiguration& configuration,
                                        std::string_view notFoundPrefix) {
    const std::filesystem::path compiled = folder / (std::string(name) + ".mlmodelc");
    if (exists(compiled)) {
        return ml::MLModel::load(compiled, configuration);
    }
    const std::filesystem::path package = folder / (std::string(name) + ".mlpackage");
    if (!exists(package)) {
        throw ASRError::processingFailed(std::string(notFoundPrefix) + std::string(name));
    }
    const std::filesystem::path temporary = ml::MLModel::compileModel(package);
    // The compiled copy must go on both paths: after a load that worked, and before a load error
    // travels on to the caller.
    try {
        ml::MLModel model = ml::MLModel::load(temporary, configuration);
        ml::MLModel::removeCompiledModel(temporary);
        return model;
    } catch (...) {
        ml::MLModel::removeCompiledModel(temporary);
        throw;
    }
}

ParakeetVocabulary BatchModelFolder::loadVocabulary(const std::filesystem::path& folder) {
    // Reading stays outside the try block, so a read error reaches the caller and is not reported
    // as a parse failure.
    const std::string text =
        ParakeetVocabularyReader::readFile(folder / std::string(vocabularyFileName));
    std::optional<ParakeetVocabulary> vocabulary;
    try {
        vocabulary = ParakeetVocabularyReader::parse(text);
    } catch (const PlatformError&) {
        // Not JSON, or a bare value at the top level.
    }
    // Empty in two cases: the parser threw PlatformError, or it returned no vocabulary for the
    // JSON it read.
    if (!vocabulary) {
        throw ASRError::processingFailed(std::string(vocabularyParseFailure));
    }
    return std::move(*vocabulary);
}

bool BatchModelFolder::exists(const std::filesystem::path& path) {
    std::error_code ignored;
    // symlink_status() looks at the link itself, and a path that cannot be examined counts as
    // absent because the error code stops it from throwing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

} // namespace kestrune
