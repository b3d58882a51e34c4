#pragma once

// Helpers shared by the benchmark programs: running a command, a temporary
// folder of one's own, pinning to one core, the peak resident size (measured
// from a heap that holds nothing free) and the least, median and most of
// repeated timings.

#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace dantrel::bench {

// Runs a program with the arguments (no shell) and waits for it; throws
// when it cannot start or fails.
inline void run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
        error != 0) {
        throw std::system_error(error, std::generic_category(), "posix_spawnp " + arguments[0]);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed");
    }
}

// A folder of its own under the temporary folder, removed at the end.
class BenchmarkFolder {
public:
    explicit BenchmarkFolder(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        path_ = pattern;
    }
    ~BenchmarkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchmarkFolder(const BenchmarkFolder&) = delete;
    BenchmarkFolder& operator=(const BenchmarkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Keeps this process, and the children it starts, on the core it runs on.
inline void pinToOneCore() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(sched_getcpu(), &cpus);
    if (sched_setaffinity(0, sizeof(cpus), &cpus) != 0) {
        throw std::system_error(errno, std::generic_category(), "sched_setaffinity");
    }
}

inline double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The process's resident size now.
inline double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// The peak resident size in kilobytes since the last resetPeakResident().
inline long peakResidentKilobytesSinceReset() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Hands the memory the heap holds free back to the system. The allocator
// keeps what a block of work freed (and, after a large block is freed, serves
// blocks of that size from its heap): without this, a growth measured after
// an earlier repetition of the same work leaves out what that repetition
// freed and the allocator kept.
inline void releaseFreedHeap() {
    malloc_trim(0);
}

// Lowers the peak resident size to the current resident size, after handing
// the heap's free memory back, so the growth read from here is the same in
// every repetition.
inline void resetPeakResident() {
    releaseFreedHeap();
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Wall times of repeated runs of one thing, in milliseconds.
class Timings {
public:
    // Runs work once and keeps its wall time.
    template <typename Work>
    void time(Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        add(std::chrono::steady_clock::now() - start);
    }
    // Keeps a time measured elsewhere.
    void add(std::chrono::steady_clock::duration elapsed) {
        milliseconds_.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    }

    double minimum() const {
        return milliseconds_.empty()
                   ? 0.0
                   : *std::min_element(milliseconds_.begin(), milliseconds_.end());
    }
    double maximum() const {
        return milliseconds_.empty()
                   ? 0.0
                   : *std::max_element(milliseconds_.begin(), milliseconds_.end());
    }
    double median() const {
        if (milliseconds_.empty()) {
            return 0.0;
        }
        std::vector<double> sorted = milliseconds_;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

private:
    std::vector<double> milliseconds_;
};

} // namespace dantrel::bench
