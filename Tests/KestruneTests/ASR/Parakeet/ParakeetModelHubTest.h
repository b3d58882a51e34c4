/*
 * Gives Parakeet tests a hub with a repository they define, a small model to fill it with, and
 * folders that vanish afterwards. The suite hook writes the template model first; serve()
 * publishes its files over the hub, and place() copies them straight to disk. Both therefore need
 * the template in place. Members are declared in dependency order, because later ones use the
 * hub's address and the root folder.
 */
#pragma once

#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune::test {

// Parakeet model repositories served by a loopback hub (REGISTRY_URL points
// at it) and laid out in temporary folders. Every model folder is the same
// small TorchScript model, written once per suite; the user's data folder is
// a temporary folder too.
class ParakeetModelHubTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Clears a folder of the same name left by an earlier process that had the same id.
        std::filesystem::remove_all(templateFolder());
        // The model returns its input unchanged, y = x + 0, for a float32 tensor of shape 1 by 4.
        writeTorchTestModel(templateFolder(), TestModel{
                                                  R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] + 0}
)",
                                                  {{"x", TestFeatureType::float32, {1, 4}}},
                                                  {{"y", TestFeatureType::float32, {1, 4}}},
                                              });
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(templateFolder()); }

    // Members are initialised before this body runs, so savedOverride_ already holds the earlier
    // value when the override is cleared.
    ParakeetModelHubTest() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    ~ParakeetModelHubTest() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        // Reset to false whatever the test did, so a test may set the flag without cleaning up.
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }

    // The process id keeps test processes running at the same time from deleting each other's
    // template. Within one process the path stays the same.
    static std::filesystem::path templateFolder() {
        return std::filesystem::temp_directory_path() /
               ("kestrune-parakeet-test-model-" + std::to_string(::getpid()));
    }

    static std::string readFile(const std::filesystem::path& path) {
        // A file that cannot be opened reads as an empty string, so a missing file shows up as a
        // failed comparison and not as an exception.
        std::ifstream input(path, std::ios::binary);
        std::ostringstream content;
        content << input.rdbuf();
        return content.str();
    }

    static void writeFile(const std::filesystem::path& path, const std::string& body) {
        // Lets a test write into a folder it has not created yet.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
    }

    // A vocabulary of `count` pieces as a JSON list.
    static std::string vocabularyList(int count) {
        nlohmann::json pieces = nlohmann::json::array();
        for (int id = 0; id < count; ++id) {
            // vocabularyList(2) gives the pieces "▁piece0" and "▁piece1"; a count of 0 gives "[]".
            pieces.push_back("\u2581piece" + std::to_string(id));
        }
        return pieces.dump();
    }

    // Serves `repo`: a folder per model name and the given top-level files.
    void serve(Repo repo, const std::vector<std::string>& models,
               const std::map<std::string, std::string>& files) {
        const std::string id = remotePath(repo);
        nlohmann::json root = nlohmann::json::array();
        for (const std::string& model : models) {
            root.push_back({{"type", "directory"}, {"path", model}});
            nlohmann::json listing = nlohmann::json::array();
            for (const char* file : {testModelFileName, testDescriptionFileName}) {
                const std::string body = readFile(templateFolder() / file);
                // The path runs from the root of the repository, not from the model folder, and
                // the size is the byte count of the very body served below.
                listing.push_back(
                    {{"type", "file"}, {"path", model + "/" + file}, {"size", body.size()}});
                hub_.setFile(id, model + "/" + file, body);
            }
            hub_.setListing(id, model, listing.dump());
        }
        for (const auto& [name, body] : files) {
            root.push_back({{"type", "file"}, {"path", name}, {"size", body.size()}});
            hub_.setFile(id, name, body);
        }
        // The root listing goes under the empty path and comes last, since both loops add entries
        // to it.
        hub_.setListing(id, "", root.dump());
    }

    // Writes the model folders and files into `folder`, as a download would.
    static void place(const std::filesystem::path& folder, const std::vector<std::string>& models,
                      const std::map<std::string, std::string>& files) {
        std::filesystem::create_directories(folder);
        for (const std::string& model : models) {
            // Without an overwrite option, copying onto files that already exist throws, so a
            // model must not yet be in the folder. The parent has to exist, hence
            // create_directories above.
            std::filesystem::copy(templateFolder(), folder / model,
                                  std::filesystem::copy_options::recursive);
        }
        for (const auto& [name, body] : files) {
            writeFile(folder / name, body);
        }
    }

    // How often the hub was asked for `path` of `repo`'s files.
    std::size_t fileRequests(Repo repo, const std::string& path) const {
        const std::vector<std::string> paths = hub_.requestPaths();
        // Compares whole request paths, so requests for listings or for other files do not count.
        return static_cast<std::size_t>(std::count(
            paths.begin(), paths.end(), LoopbackModelHub::filePath(remotePath(repo), path)));
    }

    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    // Declared before registry_, which reads its base URL, and therefore destroyed after it.
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path root_ = temporaryTestFolder("root");
    // The models root the tests name folders in.
    const std::filesystem::path models_ = root_ / "Models";
    // Needs root_, so it has to stay below it. Default cache folders then fall inside root_ and go
    // when the destructor removes it.
    EnvironmentOverride dataHome_{"XDG_DATA_HOME", (root_ / "data").string()};
};

} // namespace kestrune::test
