/*
 * Resolves a model name to a compiled bundle on disk, compiling the package when no bundle is
 * present. locate() checks the folder, runs the compiler, then hands the result to the mover; a
 * failure up to and including the compiler reaches the caller, while a later one only costs the
 * cached copy. The default mover tries a plain rename first and falls back to a copy through a
 * staging folder.
 */
#include "ModelBundleLocator.h"

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace kestrune {
namespace {

// mkdtemp replaces the six X characters in place, so pattern holds the real folder name
// afterwards. For /m/enc.mlmodelc the folder is /m/.enc.mlmodelc.staging- plus six characters;
// being in the same parent lets the later rename stay on one file system.
std::filesystem::path makeStagingFolder(const std::filesystem::path& target) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".staging-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::filesystem::filesystem_error("cannot make a staging folder", target,
                                                std::error_code(errno, std::generic_category()));
    }
    return pattern;
}

void copyThroughStaging(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::filesystem::path staging = makeStagingFolder(to);
    std::error_code error;
    // The staging folder already exists, so a source directory has its contents copied into it
    // rather than being nested one level deeper.
    std::filesystem::copy(from, staging, std::filesystem::copy_options::recursive, error);
    if (!error) {
        std::filesystem::rename(staging, to, error);
    }
    if (error) {
        // Cleanup has its own error code, so the exception still reports the copy or rename
        // failure.
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
        throw std::filesystem::filesystem_error("cannot move the compiled model", from, to, error);
    }
}

} // namespace

ModelBundleLocator::ModelBundleLocator(AppLogger logger, Compiler compiler, Mover mover)
    : logger_(std::move(logger))
    , compiler_(compiler ? std::move(compiler) : Compiler([](const std::filesystem::path& package) {
        return ml::MLModel::compileModel(package);
    }))
    , mover_(mover ? std::move(mover) : Mover(moveIntoPlace)) {}

std::filesystem::path ModelBundleLocator::locate(const std::filesystem::path& directory,
                                                 std::string_view compiled,
                                                 std::string_view uncompiled) const {
    const std::filesystem::path compiledUrl = directory / compiled;
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link also counts as present.
    if (std::filesystem::exists(std::filesystem::symlink_status(compiledUrl, ignored))) {
        return compiledUrl;
    }
    const std::filesystem::path packageUrl = directory / uncompiled;
    if (!std::filesystem::exists(std::filesystem::symlink_status(packageUrl, ignored))) {
        throw ASRError::processingFailed("Could not find " + std::string(compiled) + " or " +
                                         std::string(uncompiled) + " in " + directory.string());
    }
    logger_.info("Compiling " + std::string(uncompiled) + " to .mlmodelc (first run only)...");
    const std::filesystem::path temporary = compiler_(packageUrl);

    // Any extension on the compiled name is replaced: "enc.mlmodelc" has the stem "enc" and
    // becomes "enc.mlmodelc" again.
    std::filesystem::path cacheUrl = directory / std::filesystem::path(compiled).stem();
    cacheUrl += ".mlmodelc";
    try {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(cacheUrl, error))) {
            std::filesystem::remove_all(cacheUrl, error);
            if (error) {
                throw std::filesystem::filesystem_error("cannot remove the old compiled model",
                                                        cacheUrl, error);
            }
        }
        mover_(temporary, cacheUrl);
        return cacheUrl;
    } catch (const std::exception& error) {
        logger_.warning(std::string("Could not cache compiled model next to .mlpackage (") +
                        error.what() + "); using temp path.");
        return temporary;
    }
}

void ModelBundleLocator::moveIntoPlace(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    // rename cannot cross file systems; only that error leads to the copy, and other errors are
    // thrown below.
    if (error == std::errc::cross_device_link) {
        copyThroughStaging(from, to);
        ml::MLModel::removeCompiledModel(from);
        return;
    }
    if (error) {
        throw std::filesystem::filesystem_error("cannot move the compiled model", from, to, error);
    }
    // The temporary folder the compiled bundle came in is empty now.
    std::filesystem::remove(from.parent_path(), error);
}

} // namespace kestrune
