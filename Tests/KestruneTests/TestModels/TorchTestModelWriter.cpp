#include "TorchTestModelWriter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kestrune::test {
namespace {

const char* rawValue(TestFeatureType type) {
    switch (type) {
    case TestFeatureType::float32:
        return "float32";
    case TestFeatureType::float16:
        return "float16";
    case TestFeatureType::int32:
        return "int32";
    }
    throw std::invalid_argument("unknown feature type");
}

nlohmann::json describe(const std::vector<TestFeature>& features) {
    nlohmann::json list = nlohmann::json::array();
    for (const TestFeature& feature : features) {
        nlohmann::json entry = {{"name", feature.name},
                                {"dataType", rawValue(feature.dataType)},
                                {"shape", feature.shape}};
        if (!feature.shapeRange.empty()) {
            nlohmann::json ranges = nlohmann::json::array();
            for (const auto& [lower, upper] : feature.shapeRange) {
                ranges.push_back({lower, upper});
            }
            entry["shapeRange"] = std::move(ranges);
        }
        if (!feature.enumeratedShapes.empty()) {
            entry["enumeratedShapes"] = feature.enumeratedShapes;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// Compiles the source with the compiler program, which links LibTorch so that
// the test process does not have to.
void writeModule(const std::filesystem::path& file, const std::string& source) {
    const std::filesystem::path sourceFile = file.parent_path() / "model.torchscript";
    const std::filesystem::path errorFile = file.parent_path() / "compiler-errors.txt";
    {
        std::ofstream stream(sourceFile);
        stream << source;
        if (!stream) {
            throw std::runtime_error("cannot write " + sourceFile.string());
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = KESTRUNE_TORCHSCRIPT_COMPILER;
    std::string sourceArgument = sourceFile.string();
    std::string modelArgument = file.string();
    char* const arguments[] = {program.data(), sourceArgument.data(), modelArgument.data(),
                               nullptr};
    pid_t child = 0;
    const int spawnError =
        posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string errors = readFile(errorFile);
    std::filesystem::remove(sourceFile);
    std::filesystem::remove(errorFile);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(errors.empty() ? "the TorchScript compiler failed" : errors);
    }
}

void writeDescription(const std::filesystem::path& file, const TestModel& model) {
    nlohmann::json description = {{"inputs", describe(model.inputs)},
                                  {"outputs", describe(model.outputs)}};
    if (!model.metadata.empty()) {
        description["metadata"] = model.metadata;
    }
    std::ofstream stream(file);
    stream << description.dump(2) << '\n';
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// Everything a model folder is made of, as one text.
std::string identity(const TestModel& model) {
    // A rebuilt compiler (another LibTorch) compiles anew.
    const auto compilerBuilt = std::filesystem::last_write_time(KESTRUNE_TORCHSCRIPT_COMPILER);
    const nlohmann::json everything = {
        {"compiler", static_cast<long long>(compilerBuilt.time_since_epoch().count())},
        {"source", model.source},
        {"inputs", describe(model.inputs)},
        {"outputs", describe(model.outputs)},
        {"metadata", model.metadata}};
    return everything.dump();
}

} // namespace

void writeTorchTestModel(const std::filesystem::path& folder, const TestModel& model) {
    std::filesystem::create_directories(folder);
    writeModule(folder / testModelFileName, model.source);
    writeDescription(folder / testDescriptionFileName, model);
}

void placeTorchTestModel(const std::filesystem::path& folder, const TestModel& model) {
    const std::filesystem::path cache = KESTRUNE_TEST_MODEL_CACHE;
    const std::string key = std::to_string(std::hash<std::string>{}(identity(model)));
    const std::filesystem::path compiled = cache / key;
    if (!std::filesystem::exists(compiled)) {
        const std::filesystem::path staging =
            cache / (key + ".staging-" + std::to_string(getpid()) + "-" +
                     std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
        std::filesystem::remove_all(staging);
        writeTorchTestModel(staging, model);
        std::error_code placed;
        std::filesystem::rename(staging, compiled, placed);
        if (placed) {
            // Another process placed the same model first.
            std::filesystem::remove_all(staging);
        }
    }
    std::filesystem::create_directories(folder);
    std::filesystem::copy(compiled, folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

} // namespace kestrune::test
