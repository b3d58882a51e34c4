/*
 * Checks which cache folder `ensure()` chooses and how it deals with what is already on disk. Each
 * test points `XDG_CACHE_HOME` or `HOME` into a root of its own before the call, so the lookup
 * ends there and not in the user's real cache. The overrides are scoped objects and must outlive
 * the calls that depend on them.
 */
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using dantrel::test::ScopedEnvironmentVariable;

class TtsCacheDirectoryTests : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests do not see each other's files; leftovers
        // of an earlier run go before the folder is made again.
        root_ = dantrel::test::TestEnvironment::root() / "tts-cache" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_);
    }

    fs::path root_;
};

TEST_F(TtsCacheDirectoryTests, CreatesTheFolderWithItsParentsOnce) {
    const fs::path cacheHome = root_ / "deep" / "cache";
    const ScopedEnvironmentVariable redirect("XDG_CACHE_HOME", cacheHome.string().c_str());

    const fs::path folder = TtsCacheDirectory::ensure();
    EXPECT_EQ(folder, cacheHome / "kestrune");
    EXPECT_TRUE(fs::is_directory(folder));

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // second call, which must leave it in place.
    std::ofstream(folder / "asset.bin") << "kept";
    EXPECT_EQ(TtsCacheDirectory::ensure(), folder);
    EXPECT_TRUE(fs::exists(folder / "asset.bin"));
}

// A path that already exists is returned without an exception and stays a regular file.
TEST_F(TtsCacheDirectoryTests, AcceptsAFileAlreadyAtThePath) {
    const ScopedEnvironmentVariable redirect("XDG_CACHE_HOME", root_.string().c_str());
    std::ofstream(root_ / "kestrune") << "not a folder";

    EXPECT_EQ(TtsCacheDirectory::ensure(), root_ / "kestrune");
    EXPECT_TRUE(fs::is_regular_file(root_ / "kestrune"));
}

TEST_F(TtsCacheDirectoryTests, FailsWhenAParentIsAFile) {
    std::ofstream(root_ / "blocked") << "a file where a folder should be";
    const ScopedEnvironmentVariable redirect("XDG_CACHE_HOME",
                                             (root_ / "blocked" / "cache").string().c_str());

    EXPECT_THROW(TtsCacheDirectory::ensure(), fs::filesystem_error);
}

TEST_F(TtsCacheDirectoryTests, FallsBackToTheHomeCacheFolder) {
    const ScopedEnvironmentVariable home("HOME", root_.string().c_str());
    const ScopedEnvironmentVariable unset("XDG_CACHE_HOME", std::nullopt);
    EXPECT_EQ(TtsCacheDirectory::ensure(), root_ / ".cache" / "kestrune");

    // A relative cache home is not a cache home.
    const ScopedEnvironmentVariable relative("XDG_CACHE_HOME", "relative/cache");
    // A relative value counts as unset, so the result again comes from `HOME` and does not depend
    // on the working directory.
    EXPECT_EQ(TtsCacheDirectory::ensure(), root_ / ".cache" / "kestrune");
    EXPECT_TRUE(fs::is_directory(root_ / ".cache" / "kestrune"));
}

} // namespace
} // namespace kestrune
