/*
 * Runs the offline diarizer manager against the local hub, so that real downloads, purges and
 * model loads take place. The tests compare the files in the repository folder and the logged
 * lines before and after `prepareModels`.
 */
#include "Diarizer/Offline/OfflineDiarizerModelHubTest.h"
#include "Kestrune/Diarizer/Offline/Pipeline/OfflineDiarizerManager.h"
#include "Support/RecordingLogSink.h"

namespace kestrune::test {
namespace {

// Adds a log recorder to the hub fixture. The base class is constructed first, so what it logs
// during its setup is not recorded.
class OfflineDiarizerManagerHubTests : public OfflineDiarizerModelHubTest {
protected:
    std::string parameters() const {
        return psiDocument(base64(floatBytes(std::vector<float>(128, 0.25f))));
    }
    // Compares the start of a line only, because several messages end in a duration or an error
    // text that varies.
    bool logged(const std::string& prefix) const {
        for (const std::string& line : sink_.sink().messages("OfflineDiarizer")) {
            if (line.starts_with(prefix)) {
                return true;
            }
        }
        return false;
    }

    const RecordingLogSink::Installation sink_ = RecordingLogSink::install();
};

TEST_F(OfflineDiarizerManagerHubTests, ADamagedModelSetIsPurgedAndDownloadedAgain) {
    serve(parameters());
    place(parameters(), modelNames());
    // A damaged parameter file: only reading it shows the fault.
    const std::filesystem::path damaged = repositoryFolder() / psiFile;
    writeFile(damaged, "{damaged");
    // Makes sure that the damaged file lies where the manager will look; otherwise the test could
    // pass without meeting it.
    ASSERT_EQ(repositoryFolder(), OfflineDiarizerManager::diarizerFolder(models_));

    // The braces are needed: with empty parentheses this line would declare a function and not a
    // manager.
    OfflineDiarizerManager manager(OfflineDiarizerConfig{});
    manager.prepareModels(models_);
    ASSERT_TRUE(manager.models().has_value());
    EXPECT_TRUE(logged("Initial offline diarizer model load failed: "));
    EXPECT_TRUE(logged("Attempting fallback download and compilation"));
    EXPECT_TRUE(logged("Fallback download + compile completed in "));
    EXPECT_FALSE(logged("Failed to remove cached diarizer repo"));
    // The broken text is gone and the served bytes are in its place, so the file came from the hub
    // again.
    EXPECT_EQ(readFile(damaged), parameters());
}

TEST_F(OfflineDiarizerManagerHubTests, AForcedReloadDownloadsWithOrWithoutTheFolder) {
    serve(parameters());
    OfflineDiarizerManager manager(OfflineDiarizerConfig{});
    // The folder does not exist yet, and its absence must not be logged as a failed purge.
    manager.prepareModels(models_, std::nullopt, true);
    ASSERT_TRUE(manager.models().has_value());
    EXPECT_TRUE(std::filesystem::exists(repositoryFolder()));

    // The hub does not serve this file, so it can vanish only if the folder is really removed and
    // not merely written over.
    const std::filesystem::path marker = repositoryFolder() / "stale.txt";
    writeFile(marker, "stale");
    manager.prepareModels(models_, std::nullopt, true);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(logged("Failed to purge"));
    EXPECT_FALSE(logged("Initial offline diarizer model load failed"));
}

} // namespace
} // namespace kestrune::test
