/*
 * Checks the names of take files from both sides: a path built from a start time must read back to
 * that start, and a strict pattern decides which file names count as takes.
 */
#include "VelmoraCore/Recording/DictationTakeFile.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace dictationTakeFileTests {

namespace fs = std::filesystem;

const QDateTime takeStart(QDate(2025, 3, 4), QTime(9, 0, 7), QTimeZone::utc());

TEST(DictationTakeFileTest, ANewTakeIsNamedForItsStartInTheTemporaryFolder) {
    EXPECT_EQ(DictationTakeFile::folder(), fs::path(QDir::tempPath().toStdString()));
    // Both starts fall in second 1741078807, 900 ms apart, so the number in the name is the same
    // and only the rest can keep the paths distinct. Reading the first name back gives the whole
    // second, without the 900 ms.
    const fs::path first = DictationTakeFile::newPath("/takes", takeStart.addMSecs(900));
    const fs::path second = DictationTakeFile::newPath("/takes", takeStart);

    EXPECT_EQ(first.parent_path(), fs::path("/takes"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.filename().string().starts_with("velmora_1741078807_"));
    EXPECT_EQ(DictationTakeFile::beganAt(first.filename()), takeStart);
    EXPECT_EQ(DictationTakeFile::beganAt(second.filename()), takeStart);
}

TEST(DictationTakeFileTest, OnlyATakesNameIsATake) {
    const std::string uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    struct Case {
        std::string name;
        bool isTake;
    };
    // Hex digits may be in either case, but the extension may not. The last entry's twenty digits
    // are more than a 64-bit integer holds, so digits alone are not enough.
    const Case cases[] = {
        {"velmora_1741078807_" + uuid + ".wav", true},
        {"velmora_1741078807_0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.wav", true},
        {"velmora_import_1741078807_" + uuid + ".wav", false},
        {"velmora_1741078807_ABC.wav", false},
        {"velmora__" + uuid + ".wav", false},
        {"velmora_-5_" + uuid + ".wav", false},
        {"velmora_1741078807_" + uuid + ".WAV", false},
        {"velmora_1741078807_" + uuid + ".wav.part", false},
        {"velmora_1741078807_{" + uuid + "}.wav", false},
        {"my_velmora_1741078807_" + uuid + ".wav", false},
        {"velmora_99999999999999999999_" + uuid + ".wav", false},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(DictationTakeFile::isTakeName(entry.name), entry.isTake) << entry.name;
    }
}

} // namespace dictationTakeFileTests
} // namespace
} // namespace velmora
