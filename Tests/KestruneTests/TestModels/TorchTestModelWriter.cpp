/*
 * Turns a TestModel into a folder that holds a compiled module and a JSON description of its
 * features. The module is looked up first in a cache on disk, keyed by source text and compiler
 * time stamp; on a miss a separate compiler process builds it and the result is stored for later
 * runs. The description is written afresh on each call. Failures to compile or to write the model
 * folder throw, while cache failures are swallowed and lead at worst to another compilation.
 */
#include "TorchTestModelWriter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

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
    // Reached only by a value cast from outside the enumeration. With no default case, compilers
    // can warn when a new enumerator lacks its name here.
    throw std::invalid_argument("unknown feature type");
}

// Starts from an explicit array, so an empty feature list is written as [] and not as null.
nlohmann::json describe(const std::vector<TestFeature>& features) {
    nlohmann::json list = nlohmann::json::array();
    for (const TestFeature& feature : features) {
        nlohmann::json entry = {{"name", feature.name},
                                {"dataType", rawValue(feature.dataType)},
                                {"shape", feature.shape}};
        if (!feature.shapeRange.empty()) {
            nlohmann::json ranges = nlohmann::json::array();
            for (const auto& [lower, upper] : feature.shapeRange) {
                // Each pair becomes a two-element array: the ranges {1, 32} and {256, 256} are
                // written as [[1, 32], [256, 256]].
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

// A file that cannot be opened reads as an empty string, so callers treat missing and empty alike.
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
        // The inner scope closes the stream, which flushes the source to disk before the compiler
        // process opens it.
        std::ofstream stream(sourceFile);
        stream << source;
        if (!stream) {
            throw std::runtime_error("cannot write " + sourceFile.string());
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child's stderr goes to a file, so that its message can become the text of the exception
    // below.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes mutable argument pointers, hence the local strings; they must stay alive
    // until the call returns. The program is used as a path, without a search through PATH.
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
    // A signal can interrupt the wait before the child has ended, in which case it is simply
    // repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The messages are read before both helper files are removed, and the removal comes before the
    // status check, so a failed compilation leaves neither behind.
    const std::string errors = readFile(errorFile);
    std::filesystem::remove(sourceFile);
    std::filesystem::remove(errorFile);
    // A child killed by a signal has no exit code and counts as failed too. It may have printed
    // nothing, which is when the generic message is used.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(errors.empty() ? "the TorchScript compiler failed" : errors);
    }
}

// Compiled modules are kept in the build tree by their source: compiling
// starts LibTorch in a process of its own, which is slow on a busy machine,
// and many tests write the same models. An entry is the module
// (<key>.pt) and the source it came from (<key>.torchscript), renamed into
// place in that order, so a source found there always has its whole module.
class CompiledModuleCache {
public:
    // Keeps a reference to the source, not a copy, so the string must outlive this object.
    explicit CompiledModuleCache(const std::string& source)
        : source_(source), key_(keyFor(source)) {}

    // Copies the cached module to `file`; false when there is none.
    bool copyTo(const std::filesystem::path& file) const {
        std::error_code error;
        // Comparing the whole text guards against two sources with the same 64-bit key: the second
        // one gets a miss, not the wrong module.
        if (!std::filesystem::exists(sourcePath(), error) || readFile(sourcePath()) != source_) {
            return false;
        }
        return std::filesystem::copy_file(modulePath(), file,
                                          std::filesystem::copy_options::overwrite_existing, error);
    }

    // Keeps a copy of a freshly compiled module. A cache that cannot be
    // written only costs the next test a compilation.
    void store(const std::filesystem::path& file) const {
        std::error_code error;
        std::filesystem::create_directories(folder(), error);
        // The process id keeps test processes that store the same entry at once from writing into
        // each other's drafts.
        const std::string unique = "." + std::to_string(::getpid()) + ".partial";
        const std::filesystem::path moduleDraft = modulePath().string() + unique;
        const std::filesystem::path sourceDraft = sourcePath().string() + unique;
        if (!std::filesystem::copy_file(file, moduleDraft,
                                        std::filesystem::copy_options::overwrite_existing, error)) {
            return;
        }
        std::filesystem::rename(moduleDraft, modulePath(), error);
        if (error) {
            // Leaving here keeps the source from being published without its module, since copyTo
            // takes a matching source as proof of a complete entry.
            std::filesystem::remove(moduleDraft, error);
            return;
        }
        std::ofstream stream(sourceDraft);
        stream << source_;
        stream.close();
        // Checked after close, so a failure in the final flush also keeps the draft from being
        // published.
        if (stream) {
            std::filesystem::rename(sourceDraft, sourcePath(), error);
        }
        // Cleans up after a failed write or rename; after a successful rename the draft no longer
        // exists and this does nothing.
        std::filesystem::remove(sourceDraft, error);
    }

private:
    static std::filesystem::path folder() { return KESTRUNE_TEST_MODEL_CACHE; }

    // FNV-1a over the source and the compiler's own time stamp, so a rebuilt
    // compiler starts afresh.
    static std::string keyFor(const std::string& source) {
        std::error_code error;
        const auto compiled =
            std::filesystem::last_write_time(KESTRUNE_TORCHSCRIPT_COMPILER, error);
        const std::string stamp = std::to_string(compiled.time_since_epoch().count());
        std::uint64_t hash = 14695981039346656037ULL;
        for (const std::string* part : {&stamp, &source}) {
            for (const char byte : *part) {
                // The cast keeps bytes from 0x80 up from being sign-extended where char is signed:
                // 0x80 must flip one bit of the hash, not its upper 56 bits as well. The product
                // wraps modulo 2^64.
                hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
            }
        }
        std::ostringstream key;
        key << std::hex << hash;
        return key.str();
    }

    std::filesystem::path modulePath() const { return folder() / (key_ + ".pt"); }
    std::filesystem::path sourcePath() const { return folder() / (key_ + ".torchscript"); }

    const std::string& source_;
    std::string key_;
};

// A failed copy out of the cache counts as a miss. When compilation throws, store is not reached,
// so only modules that compiled are kept.
void writeCachedModule(const std::filesystem::path& file, const std::string& source) {
    const CompiledModuleCache cache(source);
    if (cache.copyTo(file)) {
        return;
    }
    writeModule(file, source);
    cache.store(file);
}

void writeDescription(const std::filesystem::path& file, const TestModel& model) {
    nlohmann::json description = {{"inputs", describe(model.inputs)},
                                  {"outputs", describe(model.outputs)}};
    if (!model.metadata.empty()) {
        description["metadata"] = model.metadata;
    }
    if (!model.states.empty()) {
        description["states"] = describe(model.states);
    }
    // The "functions" key comes into being with the first entry, so a model without functions has
    // no such key.
    for (const auto& [name, function] : model.functions) {
        description["functions"][name] = {{"inputs", describe(function.inputs)},
                                          {"outputs", describe(function.outputs)}};
    }
    std::ofstream stream(file);
    stream << description.dump(2) << '\n';
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace

void writeTorchTestModel(const std::filesystem::path& folder, const TestModel& model) {
    std::filesystem::create_directories(folder);
    // The module comes first: when its source does not compile, the exception leaves before a
    // description is written.
    writeCachedModule(folder / testModelFileName, model.source);
    writeDescription(folder / testDescriptionFileName, model);
}

} // namespace kestrune::test
