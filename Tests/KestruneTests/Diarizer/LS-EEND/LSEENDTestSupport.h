/*
 * Gives the LS-EEND tests a small model on disk, its parsed configuration and tone recordings. The
 * model folder is written on first use and then shared, while each call to the loader makes a
 * separate model object from it.
 */
#pragma once

#include "Kestrune/Diarizer/LS-EEND/LSEENDMetadata.h"
#include "Kestrune/Diarizer/LS-EEND/LSEENDModel.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "LSEENDTestModels.h"
#include "Support/AudioFixtures.h"
#include "TorchTestModelWriter.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

// The test model's folder, written once per process.
inline const std::filesystem::path& lseendModelFolder() {
    // A function-local static is initialised once, even when several threads call at the same
    // time. The process id in the path keeps test processes that run side by side apart, and the
    // parent folder is cleared first in case an earlier process had the same id.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("kestrune-lseend-model-" + std::to_string(::getpid())) /
                                           "ls_eend.mlmodelc";
        std::filesystem::remove_all(path.parent_path());
        writeTorchTestModel(path, LSEENDTestModels::model());
        return path;
    }();
    return folder;
}

inline std::shared_ptr<const LSEENDModel> loadLSEENDTestModel() {
    return std::make_shared<const LSEENDModel>(lseendModelFolder(), ml::MLComputeUnits::cpuOnly);
}

inline LSEENDMetadata lseendTestMetadata() {
    return LSEENDMetadata::fromJson(LSEENDTestModels::config());
}

// One turn of a tone recording: `tone` 0 is silence.
struct ToneTurn {
    double seconds;
    float tone;
};

// Samples at `rate` made by sox: the turns one after another, tones at half
// volume.
inline std::vector<float> toneRecording(const std::vector<ToneTurn>& turns, int rate) {
    const std::filesystem::path folder = makeTemporaryFolder("lseend-tones");
    std::vector<std::string> join{"sox"};
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const std::filesystem::path file = folder / ("turn" + std::to_string(i) + ".wav");
        // A silent turn is still synthesised, as a 300 Hz sine at volume 0, so that it has its
        // full length in the recording.
        runTool({"sox", "-n", "-r", std::to_string(rate), "-c", "1", "-e", "floating-point", "-b",
                 "32", file.string(), "synth", std::to_string(turns[i].seconds), "sine",
                 std::to_string(turns[i].tone == 0 ? 300.0f : turns[i].tone), "vol",
                 turns[i].tone == 0 ? "0" : "0.5"});
        join.push_back(file.string());
    }
    const std::filesystem::path recording = folder / "recording.wav";
    // sox takes the last file name as its output and joins the ones before it in order, so this
    // must be added after all the turns.
    join.push_back(recording.string());
    runTool(join);
    std::vector<float> samples =
        AudioConverter(static_cast<double>(rate)).resampleAudioFile(recording);
    // The samples are already in memory, so the folder can go.
    std::filesystem::remove_all(folder);
    return samples;
}

} // namespace kestrune::test
