/*
 * Looks for the Kokoro files by name in the local folders and fetches those that are missing.
 * Model sets and the shared G2P files go through a repository download, the lexicon through an
 * asset descriptor, and voice packs, dictionaries and tables through fetchSingleFile. Models,
 * voices, shared G2P files and pinyin dictionaries let errors reach the caller, while the lexicon,
 * Jieba and g2pW operations log them and return nothing. Whatever was stored before an error is
 * found again by the next call.
 */
#include "KokoroAneResourceDownloader.h"

#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/AssetDownloader.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/HubSession.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Text/CharacterClass.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/Shared/LexiconAssetCache.h"

#include <array>
#include <exception>

namespace kestrune {

namespace {

using std::filesystem::path;

// The hub folders end in a slash because file names are appended to them directly.
constexpr const char* mandarinAssetsHubFolder = "ANE-zh/assets/";
constexpr const char* g2pwHubFolder = "ANE-zh/g2pw/";
constexpr const char* dictOnlySuffix = " \u2014 Mandarin G2P will run dict-only";

// Local and hub names are the same for every single-file asset.
constexpr std::array<const char*, 2> mandarinDictionaries{"pinyin_phrases.bin",
                                                          "pinyin_single.bin"};
constexpr std::array<const char*, 3> jiebaTables{"jieba_hmm_start.bin", "jieba_hmm_trans.bin",
                                                 "jieba_hmm_emit.bin"};
constexpr std::array<const char*, 2> g2pwSideFiles{"vocab.txt", "POLYPHONIC_CHARS.txt"};

// Built on first use, so it does not depend on the order in which static objects of other source
// files are initialized.
const AppLogger& logger() {
    static const AppLogger instance("KokoroAneResourceDownloader");
    return instance;
}

// With a directory given, the cache root is never asked for, so its errors cannot arise.
path modelsDirectory(const std::optional<path>& directory) {
    return directory
               ? *directory
               : TtsCacheDirectory::ensure() / KokoroAneResourceDownloader::modelsSubdirectory;
}

// The link itself is examined, not its target, so a symbolic link counts as present even when it
// points nowhere.
bool isPresent(const path& file) {
    return std::filesystem::exists(std::filesystem::symlink_status(file));
}

std::string kilobytes(std::size_t byteCount) {
    // Integer division rounds down: 1535 bytes are logged as "1 KB" and 1023 as "0 KB".
    return std::to_string(byteCount / 1024) + " KB";
}

// Fetches one hub file of the repository into `localFile`, written
// atomically; returns the body's size. Logs the fetching message; the
// caller logs the outcome.
std::size_t fetchSingleFile(const std::string& repositoryId, const std::string& hubPath,
                            const std::string& description, const path& localFile) {
    const std::string url = ModelRegistry::resolveModel(repositoryId, hubPath);
    // The whole body is in memory before anything is written, so a failed fetch leaves no local
    // file that a later presence check would accept.
    const std::string body =
        AssetDownloader::fetchData(url, description, HubSession::shared(), logger());
    AssetDownloader::defaultDataWriter()(body, localFile);
    return body.size();
}

// Fetches from the fixed repository id, which suits the Mandarin assets; voice packs call
// fetchSingleFile themselves because their repository depends on the variant.
void fetchAsset(const std::string& hubPath, const std::string& description, const path& localFile) {
    const std::size_t byteCount =
        fetchSingleFile(KokoroAneResourceDownloader::repositoryId, hubPath, description, localFile);
    logger().info("Cached " + description + " (" + kilobytes(byteCount) + ")");
}

// Letters, numbers and "_" of the voice name, in order.
std::string cleanedVoiceName(const std::string& voice) {
    std::string cleaned;
    for (const std::string& character : UnicodeText::graphemeClusters(voice)) {
        // Dropping everything else also keeps the name a single path component: "../af_heart"
        // becomes "af_heart", so the file built from it stays in the voice folder.
        if (CharacterClass::isLetter(character) || CharacterClass::isNumber(character) ||
            character == "_") {
            cleaned += character;
        }
    }
    return cleaned;
}

} // namespace

path KokoroAneResourceDownloader::ensureModels(KokoroAneVariant variant,
                                               const std::optional<path>& directory,
                                               const DownloadProgressHandler& progressHandler) {
    const path models = modelsDirectory(directory);
    const Repo repository = repo(variant);
    const path folder = models / folderName(repository);
    const std::string variantName(toRawValue(variant));
    bool complete = true;
    // One missing name is enough to request the whole repository, so the search stops at the
    // first.
    for (const std::string& name : ModelNames::getRequiredModelNames(repository, std::nullopt)) {
        if (!isPresent(folder / name)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        logger().info("Kokoro models (" + variantName + ") found in cache at " + folder.string());
        return folder;
    }
    logger().info("Downloading Kokoro models (" + variantName + ") from HuggingFace...");
    // The models directory is passed here, not the variant folder. The presence check is not
    // repeated, so the returned path relies on the download placing its files under the
    // repository's folder name.
    DownloadUtils::downloadRepo(repository, models, std::nullopt, {}, progressHandler);
    return folder;
}

path KokoroAneResourceDownloader::ensureVoicePack(const std::string& voice,
                                                  const path& repoDirectory,
                                                  KokoroAneVariant variant) {
    const std::string cleaned = cleanedVoiceName(voice);
    // The test is on the cleaned name, so a voice such as "--" is refused although it is not
    // empty; the message shows the name as given.
    if (cleaned.empty()) {
        throw KokoroAneError::downloadFailed("Invalid voice name: " + voice);
    }
    const std::string fileName = cleaned + ".bin";
    // The voice "af_heart" gives "voices/af_heart.bin" for a variant with a voices folder and
    // "af_heart.bin" otherwise. The same relative path is used on disk and on the hub.
    const std::string relativePath = useVoicesSubdir(variant) ? "voices/" + fileName : fileName;
    const path localFile = repoDirectory / relativePath;
    if (isPresent(localFile)) {
        return localFile;
    }
    // The voices folder may not exist yet, and it has to be there before the file is written.
    std::filesystem::create_directories(localFile.parent_path());
    logger().info("Downloading voice pack '" + cleaned + "' (" + std::string(toRawValue(variant)) +
                  ") from HuggingFace...");
    const Repo repository = repo(variant);
    const std::optional<std::string> hubFolder = subPath(repository);
    // A repository that is a subfolder on the hub needs that folder in front; the local path
    // leaves it out because repoDirectory already stands for it.
    const std::string hubPath = hubFolder ? *hubFolder + "/" + relativePath : relativePath;
    const std::size_t byteCount =
        fetchSingleFile(remotePath(repository), hubPath, cleaned + " voice pack", localFile);
    logger().info("Downloaded voice pack '" + cleaned + "' (" + kilobytes(byteCount) + ")");
    return localFile;
}

void KokoroAneResourceDownloader::ensureG2PAssets(const std::optional<path>& directory,
                                                  const DownloadProgressHandler& progressHandler) {
    const path models = modelsDirectory(directory);
    const path folder = models / "kokoro";
    bool complete = true;
    for (const std::string& name : ModelNames::G2P::requiredModels()) {
        // After the first missing file the && no longer evaluates isPresent, so the remaining
        // names cost no file-system access.
        complete = complete && isPresent(folder / name);
    }
    if (complete) {
        return;
    }
    logger().info("Downloading shared kokoro G2P assets from HuggingFace...");
    DownloadUtils::downloadRepo(Repo::kokoro, models, "g2p-only", {}, progressHandler);
}

std::optional<path>
KokoroAneResourceDownloader::ensureEnglishLexicon(const std::optional<path>& directory) {
    // The try block also covers the cache root lookup and the folder creation, so their failures
    // end in the same warning and empty result as a failed download.
    try {
        const path folder = modelsDirectory(directory) / "kokoro";
        std::filesystem::create_directories(folder);
        const path file = folder / LexiconAssetCache::fileName;
        if (isPresent(file)) {
            return folder;
        }
        AssetDownloader::Descriptor descriptor;
        descriptor.description = LexiconAssetCache::fileName;
        descriptor.remoteURL =
            ModelRegistry::resolveModel(repositoryId, LexiconAssetCache::fileName);
        descriptor.destinationURL = file;
        descriptor.skipIfExists = true;
        // Uses the same writer as fetchSingleFile, so the lexicon is stored in the same way as the
        // other single files.
        descriptor.transferMode =
            AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter());
        AssetDownloader::ensure(descriptor, HubSession::shared(), logger());
        return folder;
    } catch (const std::exception& error) {
        logger().warning(std::string("English lexicon cache unavailable (") + error.what() +
                         ") \u2014 falling back to BART G2P only");
        return std::nullopt;
    }
}

path KokoroAneResourceDownloader::ensureMandarinG2P(const path& repoDirectory,
                                                    const DownloadProgressHandler&) {
    const path folder = repoDirectory / "g2p";
    std::filesystem::create_directories(folder);
    // The loop variable is a std::string, not a const char*, because the messages and hub paths
    // below are joined with +, which cannot add two C strings.
    for (const std::string name : mandarinDictionaries) {
        // Each file is checked by itself, so a call after a failed one fetches only what is still
        // missing.
        if (isPresent(folder / name)) {
            continue;
        }
        logger().info("Downloading Mandarin G2P asset '" + name + "' from " + repositoryId + "/" +
                      mandarinAssetsHubFolder + "...");
        fetchAsset(mandarinAssetsHubFolder + name, "Mandarin G2P asset " + name, folder / name);
    }
    return folder;
}

std::optional<path> KokoroAneResourceDownloader::ensureMandarinJiebaHmm(const path& repoDirectory) {
    const path folder = repoDirectory / "g2p";
    // Folder creation has its own handler, so the warning names that cause and no download is
    // tried without a place to store it.
    try {
        std::filesystem::create_directories(folder);
    } catch (const std::exception& error) {
        logger().warning(std::string("Could not create jieba HMM cache dir: ") + error.what());
        return std::nullopt;
    }
    for (const std::string name : jiebaTables) {
        if (isPresent(folder / name)) {
            continue;
        }
        try {
            logger().info("Downloading jieba HMM asset '" + name + "' from " + repositoryId + "/" +
                          mandarinAssetsHubFolder + "...");
            // The table "jieba_hmm_start.bin" is fetched from "ANE-zh/assets/jieba_hmm_start.bin",
            // the hub folder that also holds the pinyin dictionaries.
            fetchAsset(mandarinAssetsHubFolder + name, "jieba HMM asset " + name, folder / name);
        } catch (const std::exception& error) {
            logger().warning("Jieba HMM asset '" + name + "' unavailable (" + error.what() +
                             "); HMM segmentation disabled.");
            // The first failure ends the loop, because a returned folder promises the complete
            // set; later tables are not tried.
            return std::nullopt;
        }
    }
    return folder;
}

std::optional<path> KokoroAneResourceDownloader::ensureMandarinG2pw(const path& repoDirectory) {
    const path folder = repoDirectory / "g2pw";
    try {
        std::filesystem::create_directories(folder);
    } catch (const std::exception& error) {
        // Failures in this operation are logged as information, not as warnings as in the Jieba
        // step.
        logger().info(std::string("g2pW assets unavailable (could not create cache dir: ") +
                      error.what() + ")");
        return std::nullopt;
    }
    for (const std::string name : g2pwSideFiles) {
        if (isPresent(folder / name)) {
            continue;
        }
        try {
            fetchAsset(g2pwHubFolder + name, "Mandarin g2pW asset " + name, folder / name);
        } catch (const std::exception& error) {
            logger().info("g2pW asset '" + name + "' unavailable (" + error.what() + ")" +
                          dictOnlySuffix);
            return std::nullopt;
        }
    }
    const path bundle = folder / "g2pw.mlmodelc";
    // Checked after the side files, which are therefore fetched and kept even when the bundle is
    // absent. Once the bundle has been put there, the next call succeeds without fetching them
    // again.
    if (!isPresent(bundle)) {
        logger().info("g2pW TorchScript bundle missing at " + bundle.string() + dictOnlySuffix);
        return std::nullopt;
    }
    return folder;
}

} // namespace kestrune
