// One scan of a watched folder of 10,000 audio files against 10,000 stored
// records: the folder listed with each entry's attributes, the entries
// admitted and put in queue order, the stored lists pruned and the new files
// found. It must stay under 200 ms. Beside it, `find` listing the same
// folder with size, modification time and path of each entry, the
// command-line floor for reading those values. The stored records are 1,000
// pending and 9,000 completed; 10 of the completed ones name deleted files
// and 10 files are new, so every scan prunes 10 and queues 10.

#include "Support/BenchmarkRun.h"
#include "VelmoraCore/FileTranscription/WatchFolderAdmission.h"
#include "VelmoraCore/FileTranscription/WatchFolderQueuePlanner.h"
#include "VelmoraCore/FileTranscription/WatchFolderStoredFiles.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/ReferenceDateSupport.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
using velmora::WatchFolderAdmission;
using velmora::WatchFolderQueuedFile;
namespace Planner = velmora::WatchFolderQueuePlanner;

constexpr int fileCount = 10'000;
constexpr int pendingCount = 1'000;
constexpr int changedCount = 10;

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

fs::path fileAt(const fs::path& folder, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "take-%05d.wav", index);
    return folder / name;
}

// The watched folder and its stored lists, made once and removed at the end.
class WatchedFolder {
public:
    static const WatchedFolder& shared() {
        static const WatchedFolder instance;
        return instance;
    }

    WatchedFolder() {
        std::string pattern = (fs::temp_directory_path() / "dantrel-watch-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        root_ = pattern;
        folder_ = root_ / "Watched";
        fs::create_directory(folder_);
        // Files 0 ..< fileCount exist; the stored records cover the files
        // changedCount ..< fileCount plus changedCount deleted ones.
        const auto base = std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000));
        for (int index = 0; index < fileCount + changedCount; ++index) {
            const fs::path path = fileAt(folder_, index);
            const auto modified = FileOperations::FileTime(base + std::chrono::seconds(index) +
                                                           std::chrono::nanoseconds(index * 7919));
            const WatchFolderQueuedFile record = WatchFolderQueuedFile::make(
                QString::fromStdString(path.string()), 44 + index,
                velmora::ReferenceDateSupport::secondsSinceReferenceDate(modified));
            if (index >= changedCount) {
                (index < changedCount + pendingCount ? pending_ : completed_).append(record);
            }
            if (index >= fileCount) {
                continue;
            }
            std::ofstream(path, std::ios::binary) << std::string(std::size_t(44 + index), 'x');
            const auto seconds = std::chrono::floor<std::chrono::seconds>(modified);
            const timespec times[2] = {
                {0, UTIME_OMIT},
                {seconds.time_since_epoch().count(), (modified - seconds).count()}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        defaults_ = std::make_unique<velmora::UserDefaultsStore>(
            QString::fromStdString((root_ / "settings.json").string()));
        const QString folderPath = QString::fromStdString(folder_.string());
        velmora::WatchFolderStoredFiles::persist(*defaults_, "pending", folderPath, pending_);
        velmora::WatchFolderStoredFiles::persist(*defaults_, "completed", folderPath, completed_);
    }
    ~WatchedFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    const fs::path& folder() const { return folder_; }
    const QList<WatchFolderQueuedFile>& pending() const { return pending_; }
    const QList<WatchFolderQueuedFile>& completed() const { return completed_; }
    const velmora::UserDefaultsStore& defaults() const { return *defaults_; }

private:
    fs::path root_;
    fs::path folder_;
    QList<WatchFolderQueuedFile> pending_;
    QList<WatchFolderQueuedFile> completed_;
    std::unique_ptr<velmora::UserDefaultsStore> defaults_;
};

const FileOperations::FileTime scanTime =
    FileOperations::FileTime(std::chrono::seconds(1'800'000'000));

void scanOfTenThousandFilesAgainstStoredRecords(benchmark::State& state) {
    const WatchedFolder& watched = WatchedFolder::shared();
    for (auto _ : state) {
        const auto entries = FileOperations::standard()->contentsOfDirectory(watched.folder());
        const WatchFolderAdmission admission = WatchFolderAdmission::admit(*entries, scanTime);
        const velmora::WatchFolderPrunedState pruned = Planner::pruneStoredState(
            watched.pending(), watched.completed(), admission.candidatePaths());
        const QList<WatchFolderQueuedFile> queued =
            Planner::enqueueCandidates(admission.candidates, pruned.pending, pruned.completed);
        if (admission.candidates.size() != fileCount ||
            pruned.completed.size() != watched.completed().size() - changedCount ||
            queued.size() != changedCount) {
            state.SkipWithError("unexpected scan result");
        }
        benchmark::DoNotOptimize(queued);
    }
}
BENCHMARK(scanOfTenThousandFilesAgainstStoredRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a start adds once: reading both stored lists of the folder.
void loadOfTenThousandStoredRecords(benchmark::State& state) {
    const WatchedFolder& watched = WatchedFolder::shared();
    const QString folderPath = QString::fromStdString(watched.folder().string());
    for (auto _ : state) {
        const auto pending =
            velmora::WatchFolderStoredFiles::load(watched.defaults(), "pending", folderPath);
        const auto completed =
            velmora::WatchFolderStoredFiles::load(watched.defaults(), "completed", folderPath);
        if (pending.size() + completed.size() != fileCount) {
            state.SkipWithError("unexpected stored lists");
        }
        benchmark::DoNotOptimize(completed);
    }
}
BENCHMARK(loadOfTenThousandStoredRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

void findCommandOfTheSameFolder(benchmark::State& state) {
    const WatchedFolder& watched = WatchedFolder::shared();
    for (auto _ : state) {
        runQuietly(
            {"find", watched.folder().string(), "-maxdepth", "1", "-printf", "%s %T@ %p\\n"});
    }
}
BENCHMARK(findCommandOfTheSameFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.*.info=false"));
    WatchedFolder::shared();
    return dantrel::bench::BenchmarkRun::runSelected();
}
