#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace kestrune {

// Finds the compiled bundle (".mlmodelc") of one model in a model folder
// that may hold the model compiled or as an uncompiled package
// (".mlpackage"). A package is compiled on its first use and the result is
// kept beside it under the compiled name, so later loads find it ready.
class ModelBundleLocator {
public:
    // Compiles a package and returns the compiled bundle's temporary path.
    using Compiler = std::function<std::filesystem::path(const std::filesystem::path& package)>;
    // Moves a compiled bundle to its place; throws
    // std::filesystem::filesystem_error when it cannot.
    using Mover =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

    // The compiler defaults to ml::MLModel::compileModel, the mover to
    // moveIntoPlace().
    explicit ModelBundleLocator(AppLogger logger, Compiler compiler = {}, Mover mover = {});

    // directory/compiled when anything is there, without looking at the
    // package. Otherwise compiles directory/uncompiled (its errors are
    // passed on) and moves the result to directory/compiled; when the
    // cache cannot be written, logs a warning and returns the temporary
    // bundle instead. Throws ASRError(processingFailed) "Could not find
    // <compiled> or <uncompiled> in <directory>" when neither exists.
    std::filesystem::path locate(const std::filesystem::path& directory, std::string_view compiled,
                                 std::string_view uncompiled) const;

    // Renames a bundle made by ml::MLModel::compileModel to `to`. Across file
    // systems it is copied into a staging folder beside `to` first and that
    // folder renamed, so `to` never holds a half-copied bundle; the
    // temporary bundle is removed afterwards.
    static void moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

private:
    AppLogger logger_;
    Compiler compiler_;
    Mover mover_;
};

} // namespace kestrune
