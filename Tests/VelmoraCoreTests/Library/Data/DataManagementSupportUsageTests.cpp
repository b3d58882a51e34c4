/*
 * Checks how the bytes used by the app's data are counted for the history store, meetings,
 * retained recordings and models. Files of known sizes are written below a temporary folder and
 * the snapshot is compared with the expected four sums.
 */
#include "VelmoraCore/Library/Data/DataManagementSupportUsage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class DataManagementSupportUsageTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    VelmoraDataLocations locations_ = VelmoraDataLocations::make(
        fs::path(folder_.path().toStdString()), FileOperations::standard());

    // Creates missing parent folders, so a test can name a deeply nested file directly. The file
    // is exactly count bytes long.
    static void writeBytes(const fs::path& path, std::size_t count) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(count, 'x');
    }
    VelmoraDataUsageSnapshot snapshot() const {
        return DataManagementSupport::makeUsageSnapshot(locations_, *FileOperations::standard());
    }
};

// The other three folders are never created here; they must add 0 and not make the snapshot fail.
TEST_F(DataManagementSupportUsageTest, MissingFoldersCountZero) {
    writeBytes(locations_.historyStoreURL, 4096);
    EXPECT_EQ(snapshot(), (VelmoraDataUsageSnapshot{4096, 0, 0, 0}));
    EXPECT_EQ(snapshot().totalBytes(), 4096);
}

// The store sum is 100 + 20 = 120. The models sum stays at 1000 although three more entries lie
// there: a hidden file, a file whose own name is visible but whose folder is hidden, and a link
// that would count the 1000 bytes twice if it were followed.
TEST_F(DataManagementSupportUsageTest, CountsStoreFamilyAndVisibleRegularFilesRecursively) {
    writeBytes(locations_.historyStoreURL, 100);
    writeBytes(locations_.historyStoreFamilyURLs()[1], 20);
    writeBytes(locations_.meetingsDirectory / "A" / "microphone" / "1.wav", 300);
    writeBytes(locations_.retainedRecordingsDirectory / "B.wav", 50);
    writeBytes(locations_.modelsDirectory / "ggml-tiny.bin", 1000);
    writeBytes(locations_.modelsDirectory / ".partial", 999);
    writeBytes(locations_.modelsDirectory / ".cache" / "blob", 999);
    fs::create_symlink(locations_.modelsDirectory / "ggml-tiny.bin",
                       locations_.modelsDirectory / "link.bin");
    EXPECT_EQ(snapshot(), (VelmoraDataUsageSnapshot{120, 300, 50, 1000}));
}

} // namespace
} // namespace velmora
