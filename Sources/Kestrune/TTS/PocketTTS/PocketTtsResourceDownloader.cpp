/*
 * Makes sure that language packs, voices and the Mimi encoder are on disk, downloading only what
 * is absent, and returns their paths or, for a voice, its parsed data. Everything lives under one
 * repository folder: a language pack in its own subdirectory, the encoder directly at the top.
 * Whole folders go through the subdirectory download, while single constants files are fetched
 * into memory and then written. Presence is judged by existence alone; contents are not checked
 * here.
 */
#include "PocketTtsResourceDownloader.h"

#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/AssetDownloader.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/HubSession.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/Shared/Errors/ExceptionText.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "PocketTTSError.h"
#include "PocketTtsConstants.h"
#include "PocketTtsConstantsLoader.h"

#include <exception>
#include <system_error>

namespace kestrune {

namespace {

namespace Names = ModelNames::PocketTTS;

constexpr std::string_view bosBeforeVoiceFile = "bos_before_voice.bin";

const AppLogger& logger() {
    static const AppLogger instance(std::string(LoggerCategories::pocketTtsResourceDownloader));
    return instance;
}

// A file system error counts as absent, which leads to a download attempt and not to an exception.
bool isPresent(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// A caller's directory replaces only the cache root; the models subdirectory and repository folder
// are appended in both cases.
std::filesystem::path repositoryFolder(const std::optional<std::filesystem::path>& directory) {
    const std::filesystem::path root = directory ? *directory : TtsCacheDirectory::ensure();
    return root / std::string(PocketTtsConstants::defaultModelsSubdirectory) /
           folderName(Repo::pocketTts);
}

// Joined with literal slashes because this is a path within the remote repository, not a local
// one.
std::string constantsFileRemotePath(PocketTtsLanguage language, std::string_view fileName) {
    return repoSubdirectory(language) + "/" + std::string(Names::constantsBinDir) + "/" +
           std::string(fileName);
}

// Fetches one file of the repository and writes it atomically to `target`;
// the byte count.
std::size_t fetchInto(const std::string& remoteFile, const std::string& description,
                      const std::filesystem::path& target) {
    const std::string url = ModelRegistry::resolveModel(remotePath(Repo::pocketTts), remoteFile);
    // The whole file is in memory before the writer runs, so a failed fetch leaves the target
    // untouched.
    const std::string bytes =
        AssetDownloader::fetchData(url, description, HubSession::shared(), logger());
    AssetDownloader::defaultDataWriter()(bytes, target);
    return bytes.size();
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first: with a text shorter than the suffix, the unsigned subtraction
    // would wrap around.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

// Tells the pack download which paths to leave out. Names are compared exactly:
// "a/constants/x.bin" is skipped because one component is "constants", while
// "a/constants_bin/x.bin" is kept.
bool PocketTtsResourceDownloader::shouldSkipAsset(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    // The suffix test catches an .mlpackage folder itself, the search with the trailing slash
    // catches what lies inside one.
    if (last == ".DS_Store" || last == "verify.wav" || endsWith(last, ".mlpackage") ||
        path.find(".mlpackage/") != std::string::npos) {
        return true;
    }
    std::size_t start = 0;
    // Steps through the components. For "a/constants", the first pass compares "a" and moves start
    // to 2; the second finds no slash, so end becomes the size, 11, and "constants" matches.
    // Without a match, start would become 12 and end the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (std::string_view(path).substr(start, end - start) == "constants") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::filesystem::path PocketTtsResourceDownloader::ensureModels(
    PocketTtsLanguage language, const std::optional<std::filesystem::path>& directory,
    PocketTtsPrecision precision, PocketTtsModelPlacement placement,
    const DownloadProgressHandler& progressHandler) {
    const std::string raw(toRawValue(language));
    const std::filesystem::path repository = repositoryFolder(directory);
    const std::string subdirectory = repoSubdirectory(language);
    const std::filesystem::path pack = repository / subdirectory;
    const std::string label = raw + " (" + std::string(name(precision)) + ")";

    bool cached = true;
    // One missing entry is enough to download the language subdirectory again.
    for (const std::string& entry : Names::requiredModels(precision, placement)) {
        cached = cached && isPresent(pack / entry);
    }
    if (cached) {
        logger().info("PocketTTS " + label + " models found in cache");
        // The models are already usable here, so a failed backfill, for instance without a
        // network, is logged and the cached pack is still returned.
        try {
            ensureBosBeforeVoice(language, pack);
        } catch (...) {
            logger().warning("Failed to backfill bos_before_voice.bin for " + raw + ": " +
                             exceptionText(std::current_exception()) +
                             ". Cloned-voice v1 prefill will fail until this file is available; "
                             "shipped snapshot voices are unaffected.");
        }
        return pack;
    }

    logger().info("Downloading PocketTTS " + label + " language pack from HuggingFace (" +
                  subdirectory + ")...");
    DownloadUtils::downloadSubdirectory(Repo::pocketTts, subdirectory, repository, progressHandler,
                                        shouldSkipAsset);
    // Runs only after a download; a pack found in the cache keeps whatever variants it has.
    removeUnusedFlowlmVariant(pack, precision);
    // The download can finish without this file, so its absence is reported here with the folder
    // to install it in, before any attempt to load it.
    if (placement == PocketTtsModelPlacement::aneState &&
        !isPresent(pack / Names::pocketStateFile)) {
        throw PocketTTSError::modelNotFound(
            std::string(Names::pocketStateFile) + " is required for the " +
            "`.aneState` placement but is not published upstream. Install the " +
            "Trial 23 multifunction artifact" + " at " + pack.string() + ".");
    }
    return pack;
}

PocketTtsVoiceData
PocketTtsResourceDownloader::ensureVoice(const std::string& voice, PocketTtsLanguage language,
                                         const std::filesystem::path& languageRoot) {
    // The file name is built from the sanitized name, both locally and remotely. A name with
    // nothing left after sanitizing is rejected before any path is formed.
    const std::string sanitized = PocketTtsConstantsLoader::sanitizedVoiceName(voice);
    if (sanitized.empty()) {
        throw PocketTTSError::processingFailed("Invalid voice name: " + voice);
    }
    const std::string fileName = sanitized + ".safetensors";
    const std::filesystem::path target = languageRoot / Names::constantsBinDir / fileName;
    if (!isPresent(target)) {
        const std::string raw(toRawValue(language));
        logger().info("Downloading voice '" + sanitized + "' for " + raw + " from HuggingFace (" +
                      fileName + ")...");
        const std::size_t byteCount = fetchInto(constantsFileRemotePath(language, fileName),
                                                sanitized + " voice prompt (" + raw + ")", target);
        // Integer division rounds down: 1535 bytes are logged as 1 KB, and fewer than 1024 as 0
        // KB.
        logger().info("Downloaded voice '" + sanitized + "' (" + std::to_string(byteCount / 1024) +
                      " KB)");
    }
    return PocketTtsConstantsLoader::loadVoice(voice, languageRoot);
}

std::filesystem::path PocketTtsResourceDownloader::ensureMimiEncoder(
    const std::optional<std::filesystem::path>& directory) {
    const std::filesystem::path repository = repositoryFolder(directory);
    // Sits beside the language packs, so one copy serves every language.
    const std::filesystem::path encoder = repository / Names::mimiEncoderFile;
    if (isPresent(encoder)) {
        logger().info("Mimi encoder found in cache");
        return encoder;
    }
    std::filesystem::create_directories(repository);
    logger().info("Downloading Mimi encoder for voice cloning...");
    DownloadUtils::downloadSubdirectory(Repo::pocketTts, std::string(Names::mimiEncoderFile),
                                        repository, {}, {});
    // Checked on disk again, so a download that ends without producing the encoder becomes an
    // error and not a path to nothing.
    if (!isPresent(encoder)) {
        throw PocketTTSError::downloadFailed("Failed to download Mimi encoder model");
    }
    return encoder;
}

// Does nothing when the file exists. Otherwise it creates the constants folder before writing; its
// exceptions reach ensureModels(), which only logs them.
void PocketTtsResourceDownloader::ensureBosBeforeVoice(PocketTtsLanguage language,
                                                       const std::filesystem::path& languageRoot) {
    const std::filesystem::path folder = languageRoot / Names::constantsBinDir;
    const std::filesystem::path target = folder / bosBeforeVoiceFile;
    if (isPresent(target)) {
        return;
    }
    std::filesystem::create_directories(folder);
    const std::string raw(toRawValue(language));
    const std::string remoteFile = constantsFileRemotePath(language, bosBeforeVoiceFile);
    logger().info("Backfilling bos_before_voice.bin for cached " + raw + " pack...");
    const std::size_t byteCount =
        fetchInto(remoteFile, "bos_before_voice.bin (" + raw + ")", target);
    logger().info("Wrote bos_before_voice.bin (" + std::to_string(byteCount) + " bytes)");
}

// Deletes the flow-model step of the precision not in use: keeping int8 removes the fp16 one, and
// the reverse. Failure costs only disk space, so it is logged as a warning and not thrown.
void PocketTtsResourceDownloader::removeUnusedFlowlmVariant(
    const std::filesystem::path& languageRoot, PocketTtsPrecision keeping) {
    const PocketTtsPrecision other =
        keeping == PocketTtsPrecision::int8 ? PocketTtsPrecision::fp16 : PocketTtsPrecision::int8;
    const std::string unused(Names::flowlmStepFileFor(other));
    const std::filesystem::path path = languageRoot / unused;
    if (!isPresent(path)) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        logger().warning("Failed to remove unused PocketTTS variant " + unused + ": " +
                         error.message());
    } else {
        logger().info("Removed unused PocketTTS variant on disk: " + unused);
    }
}

} // namespace kestrune
