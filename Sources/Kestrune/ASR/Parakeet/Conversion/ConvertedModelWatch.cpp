/*
 * Polls a folder from a background thread and passes each newly seen model folder to the progress
 * handler. The thread and finish() share one scan, and the set of reported names keeps a model
 * from being named twice. finish() joins the thread before its last scan, so that scan picks up
 * what the polling missed.
 */
#include "ConvertedModelWatch.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

namespace kestrune {

namespace {

constexpr std::chrono::milliseconds folderLookInterval{100};

} // namespace

ConvertedModelWatch::ConvertedModelWatch(std::filesystem::path folder,
                                         DownloadProgressHandler progressHandler,
                                         double fractionCompleted)
    : folder_(std::move(folder))
    , progressHandler_(std::move(progressHandler))
    , fractionCompleted_(fractionCompleted) {
    if (!progressHandler_) {
        return;
    }
    // The mutex is held except during the wait, so the handler runs on this thread under the lock
    // and must not call finish(), which joins it.
    watcher_ = std::jthread([this](const std::stop_token& stopToken) {
        std::unique_lock lock(mutex_);
        while (!stopToken.stop_requested()) {
            reportNewModels();
            // The predicate is never true, so the wait ends on the timeout or at once on a stop
            // request.
            wake_.wait_for(lock, stopToken, folderLookInterval, [] { return false; });
        }
    });
}

// Destruction without finish() does no last scan.
ConvertedModelWatch::~ConvertedModelWatch() {
    if (watcher_.joinable()) {
        watcher_.request_stop();
        watcher_.join();
    }
}

void ConvertedModelWatch::finish() {
    if (!progressHandler_) {
        return;
    }
    if (watcher_.joinable()) {
        watcher_.request_stop();
        watcher_.join();
    }
    const std::lock_guard lock(mutex_);
    reportNewModels();
}

void ConvertedModelWatch::reportNewModels() {
    std::error_code error;
    std::vector<std::string> appeared;
    // A missing or unreadable folder ends the loop without throwing; the next scan tries again.
    for (std::filesystem::directory_iterator entries(folder_, error), end; !error && entries != end;
         entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (entries->path().extension() == ".mlmodelc" && !named_.contains(name)) {
            appeared.push_back(std::move(name));
        }
    }
    std::sort(appeared.begin(), appeared.end());
    for (std::string& name : appeared) {
        named_.insert(name);
        progressHandler_(DownloadProgress{fractionCompleted_, DownloadPhase::compiling(name)});
    }
}

} // namespace kestrune
