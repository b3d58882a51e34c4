/*
 * Writes files to a temporary folder and compares their SHA-256 digests with known values, then
 * checks that paths which cannot be read as files throw. The fixture's write puts a body on disk
 * and returns its path, so each digest comes from a real file, and the destructor removes the
 * folder.
 */
#include "Kestrune/Shared/Download/FileSha256.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrune {
namespace {
namespace fileSha256Tests {

class FileSha256Tests : public testing::Test {
protected:
    ~FileSha256Tests() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(const std::string& body) const {
        std::filesystem::create_directories(folder_);
        const std::filesystem::path file = folder_ / "file";
        // The stream is a temporary, so it closes at the end of this statement and the bytes are
        // written before the path is returned; trunc replaces the previous case's body.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << body;
        return file;
    }

    const std::filesystem::path folder_ = test::temporaryTestFolder("files");
};

// The standard's own examples, and one that spans several read blocks.
TEST_F(FileSha256Tests, DigestsMatchTheKnownValues) {
    struct Case {
        const char* name;
        std::string body;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"a million a's", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(FileSha256::of(write(entry.body)), entry.digest);
    }
}

TEST_F(FileSha256Tests, AFileThatCannotBeReadThrows) {
    EXPECT_THROW(FileSha256::of(folder_ / "missing"), std::filesystem::filesystem_error);
    // This path exists, unlike the one above, but is a folder.
    std::filesystem::create_directories(folder_ / "a folder");
    EXPECT_THROW(FileSha256::of(folder_ / "a folder"), std::filesystem::filesystem_error);
}

} // namespace fileSha256Tests
} // namespace
} // namespace kestrune
