/*
 * Checks which engine files are on disk and downloads the absent ones. Default models and
 * grapheme-to-phoneme assets come as repository downloads, bucket bundles pass through a staging
 * folder, and the lexicon is a single file. Each operation tests for presence first, so repeated
 * calls with everything in place download nothing. The disk itself is the only record of what has
 * been fetched.
 */
#include "StyleTTS2ResourceDownloader.h"

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/AssetDownloader.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/HubSession.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/Shared/LexiconAssetCache.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace kestrune {

namespace {

using std::filesystem::path;

constexpr const char* kokoroRepository = "Brevanta/kokoro-82m-coreml";
// Joined to the default root for the lexicon but to the caller's root for the grapheme-to-phoneme
// assets, so with a custom directory the two live in different folders.
constexpr const char* kokoroFolder = "kokoro";

const AppLogger& downloaderLogger() {
    static const AppLogger instance("StyleTTS2ResourceDownloader");
    return instance;
}

// Does not follow symbolic links: a link counts as present even when its target is missing.
bool isOnDisk(const path& file) {
    return std::filesystem::exists(std::filesystem::symlink_status(file));
}

// A model bundle counts as present once it holds its module; a bundle
// folder with only some of its files (the repository download brings the
// small files of every bundle it lists) does not.
bool isPresent(const path& folder, const std::string& name) {
    return name.ends_with(".mlmodelc") ? isOnDisk(folder / name / ml::MLModel::modelFileName)
                                       : isOnDisk(folder / name);
}

// An empty set of names counts as complete.
bool allOnDisk(const path& folder, const ModelNameSet& names) {
    for (const std::string& name : names) {
        if (!isPresent(folder, name)) {
            return false;
        }
    }
    return true;
}

path styleTTS2Root(const std::optional<path>& directory) {
    return directory ? *directory : StyleTTS2ResourceDownloader::defaultCacheRoot();
}

// Removes the staging folder it names when it goes, whatever happened.
struct BundleStagingFolder {
    path folder;
    ~BundleStagingFolder() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor,
        // which would end the program if another exception were already in flight.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Fetches the hub folder of one bundle into a staging folder beside the
// model folder's bundles, then moves its files into place, so an
// interrupted download never leaves a bundle that counts as present. The hub lists the bundle's
// files by their paths below the repository, sub-path included.
void fetchBucketBundle(const std::string& name, const path& modelFolder) {
    const std::string hubFolder = subPath(Repo::styletts2).value_or("");
    // With sub-path "a" and bundle "b" this is "a/b", and the files are then expected under the
    // staging folder at that same path.
    const std::string repositoryPath = hubFolder.empty() ? name : hubFolder + "/" + name;
    const BundleStagingFolder staging{modelFolder / (".download-" + name)};
    // Clears what an earlier run left behind if it ended before its destructor could run; stale
    // files would otherwise be moved into the bundle too.
    std::filesystem::remove_all(staging.folder);
    DownloadUtils::downloadSubdirectory(Repo::styletts2, repositoryPath, staging.folder, {}, {});
    const path fetched = staging.folder / repositoryPath;
    // A download that produced no folder is turned into an error here, with a clearer message than
    // the directory iterator below would give.
    if (!std::filesystem::is_directory(fetched)) {
        throw std::runtime_error("the hub listed no files for " + name);
    }
    // Files already in place stay as they are; the module comes last, so the
    // bundle counts as present only once the rest is there.
    std::vector<path> files;
    // Paths are collected before anything moves, because renaming files during the walk would
    // change the tree being iterated. They are kept relative to the bundle so that they can be
    // joined to both source and target.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fetched)) {
        if (entry.is_regular_file()) {
            files.push_back(std::filesystem::relative(entry.path(), fetched));
        }
    }
    std::stable_partition(files.begin(), files.end(), [](const path& file) {
        return file != path(ml::MLModel::modelFileName);
    });
    for (const path& file : files) {
        const path target = modelFolder / name / file;
        // A rename may silently replace an existing file, so this test is what preserves files
        // already in place.
        if (!isOnDisk(target)) {
            std::filesystem::create_directories(target.parent_path());
            // Staging sits inside the model folder, which normally puts both paths on one file
            // system; rename cannot move a file across two.
            std::filesystem::rename(fetched / file, target);
        }
    }
}

} // namespace

path StyleTTS2ResourceDownloader::defaultCacheRoot() {
    const path root = TtsCacheDirectory::ensure() / "Models";
    if (!isOnDisk(root)) {
        std::filesystem::create_directories(root);
    }
    return root;
}

// One absent bundle triggers the repository download, which is given the root and not the model
// folder. The set is not checked again afterwards, so a bundle still absent shows up as
// modelFileNotFound when StyleTTS2ModelStore loads it.
path StyleTTS2ResourceDownloader::ensureDefaultModels(
    const std::optional<path>& directory, const DownloadProgressHandler& progressHandler) {
    const path root = styleTTS2Root(directory);
    const path folder = root / folderName(Repo::styletts2);
    if (allOnDisk(folder, ModelNames::StyleTTS2::requiredModels())) {
        downloaderLogger().info("StyleTTS2 default models found in cache at " + folder.string());
        return folder;
    }
    downloaderLogger().info(
        "Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace\u2026");
    try {
        DownloadUtils::downloadRepo(Repo::styletts2, root, std::nullopt, {}, progressHandler);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(std::string(error.what()));
    }
    return folder;
}

void StyleTTS2ResourceDownloader::ensureBucket(std::int64_t t, const path& modelFolder) {
    // The range test comes before the narrowing to int. Without it, 4294967360 (2^32 + 64) would
    // typically wrap to 64 and pass as a valid bucket.
    const ModelNameSet names = t >= 0 && t <= 256
                                   ? ModelNames::StyleTTS2::bucketModels(static_cast<int>(t))
                                   : ModelNameSet{};
    if (names.empty()) {
        throw StyleTTS2Error::noBucketAvailable(t);
    }
    // Collected per bundle, so a retry after a partial failure fetches only what is still absent.
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        if (!isPresent(modelFolder, name)) {
            missing.push_back(name);
        }
    }
    if (missing.empty()) {
        return;
    }
    downloaderLogger().info("Fetching StyleTTS2 bucket T=" + std::to_string(t) + " (" +
                            std::to_string(missing.size()) + " bundles)");
    for (const std::string& name : missing) {
        try {
            fetchBucketBundle(name, modelFolder);
        } catch (const std::exception& error) {
            // Names the bucket and bundle, since the underlying error may not say which download
            // failed.
            throw StyleTTS2Error::downloadFailed("bucket T=" + std::to_string(t) + " bundle " +
                                                 name + " \u2014 " + std::string(error.what()));
        }
    }
}

// Returns the folder, not the file. Creating the folder and finding the root happen outside the
// try block, so their file-system errors are not wrapped as downloadFailed.
path StyleTTS2ResourceDownloader::ensureLexiconCache() {
    const path folder = defaultCacheRoot() / kokoroFolder;
    std::filesystem::create_directories(folder);
    const path file = folder / LexiconAssetCache::fileName;
    if (isOnDisk(file)) {
        return folder;
    }
    const std::string fileName = LexiconAssetCache::fileName;
    try {
        AssetDownloader::Descriptor descriptor;
        descriptor.description = fileName;
        descriptor.remoteURL = ModelRegistry::resolveModel(kokoroRepository, fileName);
        descriptor.destinationURL = file;
        descriptor.skipIfExists = true;
        descriptor.transferMode =
            AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter());
        AssetDownloader::ensure(descriptor, HubSession::shared(), downloaderLogger());
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed(fileName + ": " + std::string(error.what()));
    }
    return folder;
}

void StyleTTS2ResourceDownloader::ensureG2PAssets(const std::optional<path>& directory,
                                                  const DownloadProgressHandler& progressHandler) {
    const path root = styleTTS2Root(directory);
    // Tests the folder under the root, while the download below gets the root itself, as in
    // ensureDefaultModels().
    if (allOnDisk(root / kokoroFolder, ModelNames::G2P::requiredModels())) {
        return;
    }
    downloaderLogger().info(
        "Downloading kokoro G2P TorchScript assets (g2p-only variant) from HuggingFace\u2026");
    try {
        DownloadUtils::downloadRepo(Repo::kokoro, root, "g2p-only", {}, progressHandler);
    } catch (const std::exception& error) {
        throw StyleTTS2Error::downloadFailed("kokoro G2P assets: " + std::string(error.what()));
    }
}

} // namespace kestrune
