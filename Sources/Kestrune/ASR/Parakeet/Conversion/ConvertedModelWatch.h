#pragma once

#include "Kestrune/Shared/Download/DownloadProgress.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace kestrune {

// Names each model of a conversion while it is written: every model folder
// (".mlmodelc") that appears in `folder` is reported once as the model being
// compiled, at the fraction given. The converter writes its models in one
// call, so the folder is what tells how far it got. A watch without a
// handler does nothing.
class ConvertedModelWatch {
public:
    ConvertedModelWatch(std::filesystem::path folder, DownloadProgressHandler progressHandler,
                        double fractionCompleted);
    ~ConvertedModelWatch();

    ConvertedModelWatch(const ConvertedModelWatch&) = delete;
    ConvertedModelWatch& operator=(const ConvertedModelWatch&) = delete;

    // Stops watching and names, in name order, the models in the folder not
    // named yet. Nothing is reported after it returns.
    void finish();

private:
    void reportNewModels();

    const std::filesystem::path folder_;
    const DownloadProgressHandler progressHandler_;
    const double fractionCompleted_;
    std::set<std::string> named_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread watcher_;
};

} // namespace kestrune
