// One measurement of the application's data, as the data settings make it
// when they come on screen and after each action: the library store's three
// files stat'ed, and the meetings, retained recordings and models folders
// walked. The tree holds 1,000 meeting folders of 4 files each (two kind
// folders of two files), 2,000 retained recordings and two sparse 1.5 GB
// models. It must stay under 100 ms. Beside it, `du -sb` over the same
// three folders, the command-line floor for adding up their sizes.

#include "Support/BenchmarkRun.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/Data/DataManagementSupportUsage.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using velmora::FileOperations;
using velmora::VelmoraDataLocations;

constexpr int meetingCount = 1'000;
constexpr int recordingCount = 2'000;
constexpr std::uintmax_t modelBytes = 1'500'000'000;

// Runs a program with the arguments (no shell), its output thrown away, and
// waits for it; throws when it cannot start or fails.
void runQuietly(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "posix_spawnp " + arguments[0]);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed");
    }
}

void writeFile(const fs::path& file, std::uintmax_t size) {
    std::ofstream(file, std::ios::binary) << 'x';
    fs::resize_file(file, size);
}

std::string numbered(const char* format, int index) {
    char name[64];
    std::snprintf(name, sizeof name, format, index);
    return name;
}

// The data tree, made once and removed at the end.
class DataTree {
public:
    static const DataTree& shared() {
        static const DataTree instance;
        return instance;
    }

    DataTree() {
        std::string pattern = (fs::temp_directory_path() / "dantrel-usage-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        root_ = pattern;
        locations_ = VelmoraDataLocations::make(root_, velmora::FileOperations::standard());
        fs::create_directories(locations_.applicationSupportDirectory);
        for (const fs::path& file : locations_.historyStoreFamilyURLs()) {
            writeFile(file, 4096);
        }
        for (int meeting = 0; meeting < meetingCount; ++meeting) {
            const fs::path folder = locations_.meetingsDirectory /
                                    numbered("%08X-0000-4000-8000-000000000000", meeting);
            for (const char* kind : {"microphone", "systemAudio"}) {
                fs::create_directories(folder / kind);
                writeFile(folder / kind / "A.wav", 32'000);
                writeFile(folder / kind / "B.wav", 48'000);
            }
        }
        fs::create_directories(locations_.retainedRecordingsDirectory);
        for (int recording = 0; recording < recordingCount; ++recording) {
            writeFile(locations_.retainedRecordingsDirectory / numbered("take-%05d.wav", recording),
                      16'000);
        }
        fs::create_directories(locations_.modelsDirectory);
        writeFile(locations_.modelsDirectory / "ggml-large-v3-turbo.bin", modelBytes);
        writeFile(locations_.modelsDirectory / "ggml-large-v3.bin", modelBytes);
    }
    ~DataTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    const VelmoraDataLocations& locations() const { return locations_; }

private:
    fs::path root_;
    VelmoraDataLocations locations_;
};

void snapshotOfAThousandMeetingsAndTwoModels(benchmark::State& state) {
    const DataTree& tree = DataTree::shared();
    const std::shared_ptr<FileOperations> files = FileOperations::standard();
    for (auto _ : state) {
        const velmora::VelmoraDataUsageSnapshot snapshot =
            velmora::DataManagementSupport::makeUsageSnapshot(tree.locations(), *files);
        if (snapshot.meetingsBytes != qint64{meetingCount} * 160'000 ||
            snapshot.retainedRecordingsBytes != qint64{recordingCount} * 16'000 ||
            snapshot.modelsBytes != qint64{2} * qint64(modelBytes)) {
            state.SkipWithError("unexpected snapshot");
        }
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(snapshotOfAThousandMeetingsAndTwoModels)->Unit(benchmark::kMillisecond)->UseRealTime();

void duCommandOfTheSameFolders(benchmark::State& state) {
    const VelmoraDataLocations& locations = DataTree::shared().locations();
    for (auto _ : state) {
        runQuietly({"du", "-sb", locations.meetingsDirectory.string(),
                    locations.retainedRecordingsDirectory.string(),
                    locations.modelsDirectory.string()});
    }
}
BENCHMARK(duCommandOfTheSameFolders)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*.info=false"));
    DataTree::shared();
    return dantrel::bench::BenchmarkRun::runSelected();
}
