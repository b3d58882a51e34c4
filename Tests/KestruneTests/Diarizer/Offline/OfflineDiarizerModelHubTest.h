#pragma once

#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "OfflineDiarizerTestModels.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune::test {

// The offline diarizer's model set as TorchScript stand-ins, written once per
// suite, served by a loopback hub (REGISTRY_URL points at it) or laid out in
// a temporary models root.
class OfflineDiarizerModelHubTest : public testing::Test {
protected:
    static constexpr const char* psiFile = "plda-parameters.json";

    static void SetUpTestSuite() {
        // Clears what an earlier suite or an aborted run with the same process id may have left.
        std::filesystem::remove_all(templates());
        writeTorchTestModel(templates() / "Segmentation.mlmodelc",
                            OfflineDiarizerTestModels::segmentation());
        writeTorchTestModel(templates() / "FBank.mlmodelc", OfflineDiarizerTestModels::fbank());
        writeTorchTestModel(templates() / "Embedding.mlmodelc",
                            OfflineDiarizerTestModels::embedding());
        writeTorchTestModel(templates() / "PldaRho.mlmodelc", OfflineDiarizerTestModels::pldaRho());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(templates()); }

    // The base URL override is cleared for the test. The member `savedOverride_` has already been
    // filled by then, since members are initialized before the constructor body runs.
    OfflineDiarizerModelHubTest() { ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    // Puts process-wide state back: the saved override, and the offline flag, which a test may
    // have switched on. The environment overrides are undone after this body, when the members are
    // destroyed in reverse order.
    ~OfflineDiarizerModelHubTest() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }

    static std::filesystem::path templates() {
        // The process id keeps test processes that run at the same time out of each other's
        // templates.
        return std::filesystem::temp_directory_path() /
               ("kestrune-offline-diarizer-models-" + std::to_string(::getpid()));
    }

    static std::vector<std::string> modelNames() {
        return {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc",
                "PldaRho.mlmodelc"};
    }

    // Reads the file as raw bytes. A file that cannot be opened gives an empty string, not an
    // error.
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream input(path, std::ios::binary);
        std::ostringstream content;
        content << input.rdbuf();
        return content.str();
    }

    static void writeFile(const std::filesystem::path& path, const std::string& body) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the content is written
        // out before the function returns.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
    }

    // The little-endian bytes of the floats.
    static std::string floatBytes(const std::vector<float>& values) {
        // Assumes 4-byte floats and copies them as they lie in memory, so the byte order is that
        // of the host.
        std::string bytes(values.size() * 4, '\0');
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    }

    static std::string base64(const std::string& bytes) {
        static const char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            // The last group may hold one or two bytes; the missing ones count as zero. A single
            // byte 0x4D gives the group 0x4D0000 and the text "TQ==".
            const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
            std::uint32_t group = 0;
            for (std::size_t j = 0; j < 3; ++j) {
                // The cast to unsigned char matters: a byte of 0x80 or more could otherwise be
                // sign-extended and spoil the bits already collected.
                group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
            }
            for (std::size_t j = 0; j < 4; ++j) {
                // n bytes yield n + 1 characters, and the rest of the four is padding. The 512
                // bytes of 128 floats leave two bytes in the last group, so their text ends in one
                // '='.
                text += j <= n ? alphabet[(group >> (18 - 6 * j)) & 0x3f] : '=';
            }
        }
        return text;
    }

    // A parameter file whose psi tensor holds `data` as its Base64 value.
    static std::string psiDocument(const nlohmann::json& data) {
        // A braced list becomes a JSON object when its elements are pairs that begin with a
        // string, hence the doubled braces. `data` is JSON and not a string, so a test can also
        // put in a value of the wrong type.
        return nlohmann::json{
            {"tensors",
             {{"psi", {{"dtype", "float32"}, {"shape", {128}}, {"data_base64", data}}},
              {"mu", {{"data_base64", "AAAA"}}}}}}
            .dump();
    }

    // Serves the set: a folder per model and the parameter file.
    void serve(const std::string& parameters) {
        const std::string id = remotePath(Repo::diarizer);
        nlohmann::json root = nlohmann::json::array();
        for (const std::string& model : modelNames()) {
            root.push_back({{"type", "directory"}, {"path", model}});
            // Each model folder has a listing of its own with its two files, and the root listing
            // names the folders. The sizes are taken from the very bytes that are served, so
            // listing and content agree.
            nlohmann::json listing = nlohmann::json::array();
            for (const char* file : {testModelFileName, testDescriptionFileName}) {
                const std::string body = readFile(templates() / model / file);
                listing.push_back(
                    {{"type", "file"}, {"path", model + "/" + file}, {"size", body.size()}});
                hub_.setFile(id, model + "/" + file, body);
            }
            hub_.setListing(id, model, listing.dump());
        }
        root.push_back({{"type", "file"}, {"path", psiFile}, {"size", parameters.size()}});
        hub_.setFile(id, psiFile, parameters);
        // The empty path stands for the root of the repository and is set last, once its entries
        // are complete.
        hub_.setListing(id, "", root.dump());
    }

    // Lays the set out in the repository folder, as a download would.
    void place(const std::string& parameters, const std::vector<std::string>& models) const {
        const std::filesystem::path folder = repositoryFolder();
        std::filesystem::create_directories(folder);
        // `models` may name a part of the set, which leaves an incomplete folder. Files that
        // already exist are not overwritten but make the copy throw, so a model can be placed once
        // per folder.
        for (const std::string& model : models) {
            std::filesystem::copy(templates() / model, folder / model,
                                  std::filesystem::copy_options::recursive);
        }
        writeFile(folder / psiFile, parameters);
    }

    std::filesystem::path repositoryFolder() const { return models_ / folderName(Repo::diarizer); }

    // Must stay the first member: it reads the override before the constructor body clears it.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    // Needs the address of `hub_`, so the hub has to be declared before it.
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    // `models_` and `dataHome_` are built from this path and must follow it.
    const std::filesystem::path root_ = temporaryTestFolder("root");
    const std::filesystem::path models_ = root_ / "Models";
    EnvironmentOverride dataHome_{"XDG_DATA_HOME", (root_ / "data").string()};
};

} // namespace kestrune::test
