/*
 * Gives a test a private world in which model downloads go to a local hub and caches go to a
 * folder of its own. The test models are written to disk once per process, and each sandbox then
 * loads their bytes into its hub together with the JSON listings a downloader reads. A test
 * constructs the sandbox, calls the serve methods, and only then lets the engine download. The
 * environment and log overrides are members, so their lifetime is that of the sandbox, and the
 * order in which they are declared matters.
 */
#pragma once

// A loopback model hub serving the StyleTTS2 bundles under
// "iteration_3/compiled" and the Kokoro grapheme-to-phoneme files and
// lexicon, with the speech-synthesis cache in a temporary folder, no proxy
// or token, online.

#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "StyleTTS2TestModels.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/G2P/G2PTestModels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace kestrune::test::styleTTS2 {

inline constexpr const char* styleRepository = "Brevanta/StyleTTS-2-coreml";
inline constexpr const char* styleHubFolder = "iteration_3/compiled";
inline constexpr const char* kokoroRepository = "Brevanta/kokoro-82m-coreml";

// Binary mode keeps the bytes as they are on disk, because the listings take their file sizes from
// the returned string. An empty file gives an empty string.
inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// A folder of the test process's temporary folder, removed when the process
// ends.
struct ProcessFolder {
    // Only the path is set up here; whoever writes into the folder has to create it.
    std::filesystem::path folder;

    explicit ProcessFolder(const std::string& name)
        : folder(std::filesystem::temp_directory_path() /
                 (name + "-" + std::to_string(::getpid()))) {
        // The process id keeps test processes running at the same time apart. Ids are reused,
        // though, so leftovers of an earlier process are cleared first.
        std::filesystem::remove_all(folder);
    }
    ~ProcessFolder() {
        std::error_code ignored;
        // The overload with an error code is used because a filesystem exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(folder, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
};

// The bundles of modelSet(), written once per test process.
inline const std::filesystem::path& sharedModelSource() {
    static const ProcessFolder written("kestrune-styletts2-models");
    // Initializing a local static runs the writer once, even with several threads calling. If the
    // writer throws, `placed` stays uninitialized and the next call tries again.
    static const bool placed = [] {
        writeModels(written.folder, modelSet());
        return true;
    }();
    static_cast<void>(placed);
    return written.folder;
}

// Grapheme-to-phoneme assets that spell h, i, e, l, o as h, ɪ, ɛ, l, oʊ.
inline const std::filesystem::path& sharedG2PSource() {
    static const ProcessFolder written("kestrune-styletts2-g2p");
    static const bool placed = [] {
        const std::filesystem::path& folder = written.folder;
        g2p::placeModel(g2p::englishEncoder(), folder / "G2PEncoder.mlmodelc");
        // The 1 and 2 are the ids named BOS and EOS in the vocabulary below, and the two have to
        // agree.
        g2p::placeModel(g2p::englishEchoDecoder(1, 2), folder / "G2PDecoder.mlmodelc");
        nlohmann::json phonemes = {{"0", "PAD"}, {"1", "BOS"}, {"2", "EOS"}, {"3", "UNK"}};
        const std::vector<std::pair<std::string, std::string>> spelled{
            {"h", "h"}, {"i", "\u026A"}, {"e", "\u025B"}, {"l", "l"}, {"o", "O"}};
        nlohmann::json graphemes = nlohmann::json::object();
        // A letter and its phoneme lie 100 apart: "e" has index 2, so its grapheme id is 12 and
        // its phoneme id 112, ɛ. "o" is spelled with the shorthand O, which the phonemizer expands
        // to oʊ.
        for (std::size_t index = 0; index < spelled.size(); ++index) {
            graphemes[spelled[index].first] = 10 + static_cast<int>(index);
            phonemes[std::to_string(110 + index)] = spelled[index].second;
        }
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its path is handed out. It creates no folders, so the models are placed first.
        std::ofstream(folder / "g2p_vocab.json")
            << nlohmann::json{{"grapheme_to_id", graphemes}, {"id_to_phoneme", phonemes}}.dump();
        return true;
    }();
    static_cast<void>(placed);
    return written.folder;
}

class StyleTTS2Sandbox {
public:
    StyleTTS2Sandbox() {
        // An override set in code is cleared so that it cannot compete with the REGISTRY_URL
        // member. The old value is already in savedOverride_, since members are initialized before
        // this body runs.
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    // The body runs before the members are destroyed, so the folder is removed while the
    // environment overrides still exist. The offline switch ends up false whatever a test made of
    // it.
    ~StyleTTS2Sandbox() {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }
    StyleTTS2Sandbox(const StyleTTS2Sandbox&) = delete;
    StyleTTS2Sandbox& operator=(const StyleTTS2Sandbox&) = delete;

    // The default root the engine uses without a directory.
    std::filesystem::path defaultRoot() const { return root_ / "cache" / "kestrune" / "Models"; }
    const std::filesystem::path& root() const { return root_; }
    LoopbackModelHub& hub() { return hub_; }
    RecordingLogSink& logs() const { return logs_.sink(); }

    // Serves `bundles` of `source` as folders of `repo` below `hubFolder`.
    void serveBundles(const std::string& repo, const std::string& hubFolder,
                      const std::filesystem::path& source, const std::vector<std::string>& bundles,
                      const std::vector<std::string>& files = {}) {
        // An empty hub folder means the root of the repository and must not produce a leading
        // slash. Otherwise paths come out like "iteration_3/compiled/bert_fp16.mlmodelc/model.pt".
        const std::string prefix = hubFolder.empty() ? "" : hubFolder + "/";
        nlohmann::json listing = nlohmann::json::array();
        for (const std::string& bundle : bundles) {
            listing.push_back({{"type", "directory"}, {"path", prefix + bundle}});
            nlohmann::json entries = nlohmann::json::array();
            // Only one level is read and each entry is listed as a file, so a bundle has to be a
            // flat folder.
            for (const auto& entry : std::filesystem::directory_iterator(source / bundle)) {
                const std::string path = prefix + bundle + "/" + entry.path().filename().string();
                const std::string body = readBytes(entry.path());
                entries.push_back({{"type", "file"}, {"path", path}, {"size", body.size()}});
                hub_.setFile(repo, path, body);
            }
            // Every bundle gets a listing under its own path, because the one for the parent
            // folder names it only as a directory.
            hub_.setListing(repo, prefix + bundle, entries.dump());
        }
        for (const std::string& file : files) {
            const std::string body = readBytes(source / file);
            listing.push_back({{"type", "file"}, {"path", prefix + file}, {"size", body.size()}});
            hub_.setFile(repo, prefix + file, body);
        }
        // Stored under the folder name without the trailing slash, and only after all bundles and
        // files have been added.
        hub_.setListing(repo, hubFolder, listing.dump());
    }

    // Every StyleTTS2 bundle, defaults and buckets.
    void serveStyleTTS2() {
        std::vector<std::string> bundles;
        // The names come from the same modelSet() that sharedModelSource() writes, so each one has
        // a folder on disk.
        for (const auto& [name, model] : modelSet()) {
            bundles.push_back(name);
        }
        serveBundles(styleRepository, styleHubFolder, sharedModelSource(), bundles);
    }

    // The grapheme-to-phoneme assets, and the lexicon when given.
    void serveKokoro(const std::optional<std::string>& lexicon) {
        serveBundles(kokoroRepository, "", sharedG2PSource(),
                     {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc"}, {"g2p_vocab.json"});
        // The lexicon is stored as a file but not added to the listing, so it can be had only by
        // its exact path. Without a value no lexicon is stored.
        if (lexicon) {
            hub_.setFile(kokoroRepository, "us_lexicon_cache.json", *lexicon);
        }
    }

    // Copies bundles of the shared model source into `folder`.
    static void placeBundles(const std::filesystem::path& folder,
                             const std::vector<std::string>& bundles) {
        for (const std::string& bundle : bundles) {
            // Created first because copying does not make missing parent folders. Together with
            // overwriting, this lets a test place the same bundle twice.
            std::filesystem::create_directories(folder / bundle);
            std::filesystem::copy(sharedModelSource() / bundle, folder / bundle,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
    }

    // The paths the hub was asked for that start with `prefix`.
    std::vector<std::string> requestsStartingWith(const std::string& prefix) const {
        // Request order and repeats are kept, so a test can also count how often a path was asked
        // for.
        std::vector<std::string> paths;
        for (const std::string& path : hub_.requestPaths()) {
            if (path.starts_with(prefix)) {
                paths.push_back(path);
            }
        }
        return paths;
    }

private:
    // Read during member initialization, before the constructor body clears the override, so that
    // the destructor can put it back.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    // Has to come before cacheHome_, whose value is built from it. defaultRoot() relies on the
    // same "cache" subfolder, so the two must change together.
    const std::filesystem::path root_ = temporaryTestFolder("root");
    // Has to come before registry_, which needs the hub's address.
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    EnvironmentOverride cacheHome_{"XDG_CACHE_HOME", (root_ / "cache").string()};
    EnvironmentOverride httpsProxy_{"https_proxy", std::nullopt};
    EnvironmentOverride httpProxy_{"http_proxy", std::nullopt};
    EnvironmentOverride token_{"HF_TOKEN", std::nullopt};
    EnvironmentOverride hubToken_{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    EnvironmentOverride apiToken_{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    EnvironmentOverride ci_{"CI", std::nullopt};
    // Declared last, so it is the first member to be destroyed, while the hub and the overrides
    // still exist.
    RecordingLogSink::Installation logs_ = RecordingLogSink::install();
};

} // namespace kestrune::test::styleTTS2
