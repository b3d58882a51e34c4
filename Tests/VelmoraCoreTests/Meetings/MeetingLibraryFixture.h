#pragma once

#include "Support/ManualClock.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace velmora::test {

// The meeting store over the saved library in the test process's own data
// folder, emptied before and after each test. Opening again closes the
// store and the library first, as a new launch of the application would.
class MeetingLibraryFixture : public testing::Test {
protected:
    void SetUp() override { std::filesystem::remove_all(locations_.applicationSupportDirectory); }
    void TearDown() override {
        close();
        std::filesystem::remove_all(locations_.applicationSupportDirectory);
    }

    MeetingCaptureStore& openStore(MeetingCaptureStore::OrphanedAssetRecovery recovery = {}) {
        close();
        library_ =
            LibraryStore::openPersistent(locations_.historyStoreURL, *FileOperations::standard())
                .store;
        store_ = std::make_unique<MeetingCaptureStore>(
            MeetingCaptureStore::Dependencies{.store = library_,
                                              .clock = clock_,
                                              .recoverOrphanedAssets = std::move(recovery),
                                              .fileOperations = FileOperations::standard()});
        return *store_;
    }
    void close() {
        store_.reset();
        library_.reset();
    }

    VelmoraDataLocations locations_ = VelmoraDataLocations::resolve(FileOperations::standard());
    dantrel::test::ManualClock clock_;
    std::shared_ptr<LibraryStore> library_;
    std::unique_ptr<MeetingCaptureStore> store_;
};

} // namespace velmora::test
