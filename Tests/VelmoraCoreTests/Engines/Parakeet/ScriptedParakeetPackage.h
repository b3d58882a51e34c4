#pragma once

#include "KestruneTests/ASR/Parakeet/FrameEchoModels.h"
#include "VelmoraCore/Engines/Parakeet/KestruneParakeetModelPackage.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelPackage.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelState.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

inline void PrintTo(const ParakeetModelState& state, std::ostream* output) {
    *output << state.description().toStdString();
}

} // namespace velmora

namespace dantrel::test {

// A model package a test scripts: the progress a fetch reports (from the
// worker thread it runs on), fetches and loads held until released, their
// failures, and the in-process frame-echo model set as what loads. Presence
// is the package's real check of the folder, and a fetch writes the file set
// (empty placeholders, enough for that check).
class ScriptedParakeetPackage final : public velmora::ParakeetModelPackage {
public:
    explicit ScriptedParakeetPackage(kestrune::test::FrameEchoOptions models = {})
        : echo_(std::move(models)) {}

    // The model set every load returns; its calls are recorded.
    const kestrune::test::FrameEchoModels& echo() const { return echo_; }

    // Writes the placeholder file set into `folder`.
    static void placeFiles(const std::filesystem::path& folder) {
        for (const char* model : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                  "JointDecisionv3.mlmodelc"}) {
            std::filesystem::create_directories(folder / model);
            std::ofstream(folder / model / "model.pt") << "model";
        }
        std::ofstream(folder / "parakeet_vocab.json") << "[]";
    }

    bool modelsExist(const std::filesystem::path& modelFolder) const override {
        return velmora::KestruneParakeetModelPackage().modelsExist(modelFolder);
    }

    void download(const std::filesystem::path& modelFolder,
                  const kestrune::DownloadProgressHandler& progressHandler) override {
        std::unique_lock lock(mutex_);
        ++downloadCalls_;
        lastHandler_ = progressHandler;
        const std::vector<double> reports = progressReports;
        lock.unlock();
        for (const double fraction : reports) {
            progressHandler({fraction, kestrune::DownloadPhase::downloading(0, 1)});
        }
        lock.lock();
        changed_.notify_all();
        changed_.wait(lock, [this] { return !fetchHeld_; });
        if (fetchFailure) {
            throw std::runtime_error(*fetchFailure);
        }
        lock.unlock();
        placeFiles(modelFolder);
    }

    kestrune::AsrModels load(const std::filesystem::path&,
                             const kestrune::DownloadProgressHandler&) override {
        std::unique_lock lock(mutex_);
        ++loadCalls_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !loadHeld_; });
        if (loadFailure) {
            throw std::runtime_error(*loadFailure);
        }
        return echo_.models();
    }

    void holdFetches() { setHeld(fetchHeld_, true); }
    void releaseFetches() { setHeld(fetchHeld_, false); }
    void holdLoads() { setHeld(loadHeld_, true); }
    void releaseLoads() { setHeld(loadHeld_, false); }

    // Waits until `count` fetches (or loads) have begun and sent their
    // reports.
    void waitForDownloadCalls(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return downloadCalls_ >= count; });
    }
    void waitForLoadCalls(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return loadCalls_ >= count; });
    }

    int downloadCalls() const {
        const std::lock_guard lock(mutex_);
        return downloadCalls_;
    }
    int loadCalls() const {
        const std::lock_guard lock(mutex_);
        return loadCalls_;
    }

    // Reports `fraction` through the last fetch's handler from another
    // thread, as a late report of the package would arrive.
    void reportLate(double fraction) {
        kestrune::DownloadProgressHandler handler;
        {
            const std::lock_guard lock(mutex_);
            handler = lastHandler_;
        }
        std::thread reporter([&] { handler({fraction, kestrune::DownloadPhase::listing()}); });
        reporter.join();
    }

    // Set before the call they apply to.
    std::vector<double> progressReports;
    std::optional<std::string> fetchFailure;
    std::optional<std::string> loadFailure;

private:
    void setHeld(bool& flag, bool held) {
        {
            const std::lock_guard lock(mutex_);
            flag = held;
        }
        changed_.notify_all();
    }

    const kestrune::test::FrameEchoModels echo_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool fetchHeld_ = false;
    bool loadHeld_ = false;
    int downloadCalls_ = 0;
    int loadCalls_ = 0;
    kestrune::DownloadProgressHandler lastHandler_;
};

} // namespace dantrel::test
