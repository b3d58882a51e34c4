/*
 * Checks how voice packs are loaded, validated and sliced into style vectors. The fixture writes
 * files in which every float equals its own index, so an expected value can be worked out from its
 * position alone. From these the tests go through full, cut, padded, missing and unreadable files,
 * then through the mapping from phoneme count to row.
 */
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneVoicePack.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class KokoroAneVoicePackTests : public testing::Test {
protected:
    void SetUp() override {
        // Each test has its own folder, named after it. Removing it first clears what an earlier
        // run left behind.
        folder_ = dantrel::test::TestEnvironment::root() / "voice-packs" /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // A voice file whose float i has the value i, cut or padded to `bytes`.
    fs::path writeVoice(std::size_t bytes) const {
        std::vector<float> values(130560);
        // Floats hold every integer up to 2^24 exactly, so all 130560 indices stay distinct.
        std::iota(values.begin(), values.end(), 0.0f);
        std::string content(reinterpret_cast<const char*>(values.data()),
                            values.size() * sizeof(float));
        // 522240 bytes leave the content as it is, 522236 drop the last float and 522244 append
        // one made of filler bytes.
        content.resize(bytes, '\x7f');
        const fs::path file = folder_ / "voice.bin";
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    // Gives the error text, or "loaded" when nothing is thrown, so a file accepted by mistake
    // shows up in the caller's comparison.
    static std::string failureOf(const fs::path& file) {
        try {
            KokoroAneVoicePack::load(file);
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::invalidVoicePack);
            return error.what();
        }
        return "loaded";
    }

    fs::path folder_;
};

TEST_F(KokoroAneVoicePackTests, LoadsAFullFileAsItIs) {
    const KokoroAneVoicePack pack = KokoroAneVoicePack::load(writeVoice(522240));
    // Fatal, because the checks below index up to the last element.
    ASSERT_EQ(pack.storage().size(), 130560u);
    EXPECT_EQ(pack.storage()[0], 0.0f);
    EXPECT_EQ(pack.storage()[130559], 130559.0f);
}

TEST_F(KokoroAneVoicePackTests, RejectsFilesOfTheWrongSize) {
    // The byte size is checked before the element count. 522236 / 4 = 130559 passes the first
    // check and fails the second, whereas 522241 and 3 are not multiples of 4 and report the file
    // size. An empty file is a multiple of 4, so it is reported as 0 elements.
    EXPECT_EQ(failureOf(writeVoice(522236)),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 130559");
    EXPECT_EQ(failureOf(writeVoice(522241)),
              "KokoroAne voice pack is invalid: file size 522241 is not a multiple of "
              "sizeof(Float)=4");
    EXPECT_EQ(failureOf(writeVoice(522244)),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 130561");
    EXPECT_EQ(failureOf(writeVoice(0)),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 0");
    EXPECT_EQ(failureOf(writeVoice(3)),
              "KokoroAne voice pack is invalid: file size 3 is not a multiple of sizeof(Float)=4");
}

TEST_F(KokoroAneVoicePackTests, MissingAndUnreadableFiles) {
    const fs::path missing = folder_ / "af_missing.bin";
    try {
        KokoroAneVoicePack::load(missing);
        FAIL() << "loaded a missing file";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::voicePackMissing);
        EXPECT_EQ(std::string(error.what()),
                  "KokoroAne voice pack not found at " + missing.string() + ".");
    }
    // Something is at the path but it cannot be read as a file.
    fs::create_directories(folder_ / "folder.bin");
    // The path exists, so this is not the voicePackMissing case; the failure surfaces as a
    // filesystem exception.
    EXPECT_THROW(KokoroAneVoicePack::load(folder_ / "folder.bin"), fs::filesystem_error);
}

TEST_F(KokoroAneVoicePackTests, ConstructionChecksTheCount) {
    // The constructor applies the same count rule as load, with the same message, to floats that
    // never came from a file.
    EXPECT_NO_THROW(KokoroAneVoicePack(std::vector<float>(130560)));
    try {
        KokoroAneVoicePack(std::vector<float>(10));
        FAIL() << "accepted 10 floats";
    } catch (const KokoroAneError& error) {
        EXPECT_STREQ(error.what(),
                     "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 10");
    }
}

TEST_F(KokoroAneVoicePackTests, SliceClampsTheRowAndSplitsItInHalves) {
    const KokoroAneVoicePack pack = KokoroAneVoicePack::load(writeVoice(522240));
    struct Case {
        std::int64_t phonemeCount;
        std::int64_t row;
    };
    // The row is the phoneme count minus 1, held within 0 to 509: 100 gives row 99, and 600 gives
    // 509. The smallest int64 is included because subtracting 1 from it before clamping would
    // overflow.
    const Case cases[] = {
        {1, 0},     {0, 0},
        {-5, 0},    {std::numeric_limits<std::int64_t>::min(), 0},
        {2, 1},     {100, 99},
        {510, 509}, {511, 509},
        {600, 509}, {std::numeric_limits<std::int64_t>::max(), 509},
    };
    for (const Case& c : cases) {
        const KokoroAneVoicePack::Style style = pack.slice(c.phonemeCount);
        // Fatal, since front() and back() below need non-empty vectors.
        ASSERT_EQ(style.styleTimbre.size(), 128u);
        ASSERT_EQ(style.styleS.size(), 128u);
        // Row 99 starts at 99 * 256 = 25344, so the timbre half runs from 25344 to 25471 and the
        // prosody half from 25472 to 25599.
        EXPECT_EQ(style.styleTimbre.front(), float(c.row * 256)) << c.phonemeCount;
        EXPECT_EQ(style.styleTimbre.back(), float(c.row * 256 + 127)) << c.phonemeCount;
        EXPECT_EQ(style.styleS.front(), float(c.row * 256 + 128)) << c.phonemeCount;
        EXPECT_EQ(style.styleS.back(), float(c.row * 256 + 255)) << c.phonemeCount;
    }
}

} // namespace
} // namespace kestrune
