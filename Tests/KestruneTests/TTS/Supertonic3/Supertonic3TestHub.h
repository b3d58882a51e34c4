/*
 * Publishes an in-memory set of repository files to a local server and lets a test compare what
 * was requested and what reached the disk. A test constructs the hub, calls publish() with
 * path-to-body pairs, runs the code under test, then reads fetchedFiles() for the requests and
 * filesBelow() for the resulting folder. Both report paths with forward slashes in the form
 * publish() takes, so they can be compared with its keys. The redirection is process-wide state
 * tied to the object's lifetime, so it has to exist before the code under test resolves its hub
 * address.
 */
#pragma once

// A loopback model hub serving the Supertonic-3 repository, with the
// process's hub address, cache folder, proxies and tokens pointed at test
// values while it lives.

#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace kestrune::test {

inline constexpr const char* supertonic3Repository = "Brevanta/supertonic-3-coreml";

class Supertonic3TestHub {
public:
    // The members are initialised before this body runs, so savedOverride_ already holds the
    // earlier override when it is cleared here.
    Supertonic3TestHub() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    ~Supertonic3TestHub() {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        // Set to false whatever the value was before, so a test that turns offline mode on does
        // not leave it on for the next one.
        DownloadUtils::enforceOffline = false;
    }
    Supertonic3TestHub(const Supertonic3TestHub&) = delete;
    Supertonic3TestHub& operator=(const Supertonic3TestHub&) = delete;

    // Serves the files (repository path to body) with a listing of every
    // folder they lie in, the root included.
    void publish(const std::map<std::string, std::string>& files) {
        // The root listing exists from the start, so an empty `files` still publishes an empty
        // root.
        std::map<std::string, nlohmann::json> listings{{"", nlohmann::json::array()}};
        std::map<std::string, std::set<std::string>> folders;
        for (const auto& [path, body] : files) {
            hub_.setFile(supertonic3Repository, path, body);
            std::string parent;
            // Visits each folder prefix of the path: "a/b/c.json" gives "a", then "a/b", and
            // leaves `parent` at "a/b" for the file entry. A path without a slash skips the loop
            // and is listed in the root.
            for (std::size_t slash = path.find('/'); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                const std::string folder = path.substr(0, slash);
                // insert() reports whether the folder is new to its parent, so two files in one
                // folder add a single directory entry.
                if (folders[parent].insert(folder).second) {
                    listings[parent].push_back({{"type", "directory"}, {"path", folder}});
                }
                // Keeps a listing that an earlier file has already begun.
                listings.try_emplace(folder, nlohmann::json::array());
                parent = folder;
            }
            listings[parent].push_back({{"type", "file"}, {"path", path}, {"size", body.size()}});
        }
        // Listings are sent only after the loop over the files, when each one is complete.
        for (const auto& [folder, listing] : listings) {
            hub_.setListing(supertonic3Repository, folder, listing.dump());
        }
    }

    // Every file below `folder`, by its path relative to the folder.
    static std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                std::ifstream stream(entry.path(), std::ios::binary);
                std::ostringstream body;
                body << stream.rdbuf();
                // generic_string() gives forward slashes on every platform, so the keys match
                // repository paths.
                files[std::filesystem::relative(entry.path(), folder).generic_string()] =
                    body.str();
            }
        }
        return files;
    }

    // The paths of the file downloads requested so far, repository-relative.
    std::vector<std::string> fetchedFiles() const {
        // The path of an empty file name is the part that all file paths of the repository share;
        // requests that begin otherwise are left out. Order and repeats are kept, so a file
        // fetched twice appears twice.
        const std::string prefix = LoopbackModelHub::filePath(supertonic3Repository, "");
        std::vector<std::string> fetched;
        for (const std::string& path : hub_.requestPaths()) {
            if (path.starts_with(prefix)) {
                fetched.push_back(path.substr(prefix.size()));
            }
        }
        return fetched;
    }

    LoopbackModelHub& hub() { return hub_; }

private:
    // Declaration order matters here: this copy is taken before the constructor body clears the
    // override, and hub_ must precede registry_, whose initialiser asks it for its base URL.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    EnvironmentOverride httpsProxy_{"https_proxy", std::nullopt};
    EnvironmentOverride httpProxy_{"http_proxy", std::nullopt};
    EnvironmentOverride token_{"HF_TOKEN", std::nullopt};
    EnvironmentOverride hubToken_{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    EnvironmentOverride apiToken_{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
};

} // namespace kestrune::test
