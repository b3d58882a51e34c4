/*
 * Checks the loading of voice-style JSON files into flat value arrays, and the errors for files
 * that do not fit. Each case writes a file into the fixture's folder and loads it from there; the
 * fixture removes the folder before and after each test, so cases share nothing on disk. Two kinds
 * of failure are kept apart: dims that decode but differ from the expected shape, and files that
 * cannot be read or decoded, whose message carries the path. The last test uses the underlying
 * data type directly, without a file.
 */
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3VoiceStyle.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3VoiceStyleData.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/Supertonic3/Supertonic3TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kestrune {
namespace supertonic3VoiceStyleTests {

namespace fs = std::filesystem;

class Supertonic3VoiceStyleTests : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::temporaryTestFolder("styles");
        // Clears what an interrupted earlier run may have left; the folder is created again only
        // when write() stores a file.
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the full path, which the tests need both for loading and for the expected error
    // text. Writing the same name again replaces the file.
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path file = folder_ / "voice_styles" / name;
        test::writeSupertonic3TestFile(file, text);
        return file;
    }

    // The error load() throws for `file`, checked to be of `errorCase`.
    static std::string failureOf(const fs::path& file, Supertonic3Error::Case errorCase) {
        try {
            Supertonic3VoiceStyle::load(file);
        } catch (const Supertonic3Error& error) {
            EXPECT_EQ(error.errorCase(), errorCase) << error.what();
            return error.what();
        }
        // Reached only if load() succeeds. The empty string returned then also fails the caller's
        // comparison, and an exception of another type is not caught here but fails the test by
        // itself.
        ADD_FAILURE() << "loaded " << file;
        return {};
    }

    fs::path folder_;
};

TEST_F(Supertonic3VoiceStyleTests, LoadsBothComponentsFlattenedInRowMajorOrder) {
    const fs::path file = write("M2.json", test::supertonic3TestVoiceStyle());
    const Supertonic3VoiceStyle style = Supertonic3VoiceStyle::load(file);
    // The JSON holds no name, so it can only come from the file name without its extension.
    EXPECT_EQ(style.name, "M2");
    EXPECT_EQ(style.ttlDims, (std::vector<int>{1, 50, 256}));
    EXPECT_EQ(style.dpDims, (std::vector<int>{1, 8, 16}));
    // ASSERT rather than EXPECT, because the loops below index into these arrays.
    ASSERT_EQ(style.ttlValues.size(), 50U * 256U);
    ASSERT_EQ(style.dpValues.size(), 8U * 16U);
    // Value k of each component is its first value + k / 1000.
    for (const std::size_t k : {0U, 1U, 255U, 256U, 12799U}) {
        EXPECT_FLOAT_EQ(style.ttlValues[k], static_cast<float>(k) / 1000.0F) << k;
    }
    for (const std::size_t k : {0U, 15U, 16U, 127U}) {
        EXPECT_FLOAT_EQ(style.dpValues[k], 1.0F + static_cast<float>(k) / 1000.0F) << k;
    }
}

TEST_F(Supertonic3VoiceStyleTests, LoadsFewerValuesThanTheDimsPromise) {
    // 300 values make one full row of 256 and one of 44. The loader checks the dims as written and
    // not the number of values, so callers must not derive the array's size from ttlDims. The
    // unknown "comment" key is accepted.
    nlohmann::json document = {
        {"style_ttl", test::supertonic3TestStyleComponent({1, 50, 256}, 300, 0.0F)},
        {"style_dp", test::supertonic3TestStyleComponent({1, 8, 16}, 128, 1.0F)},
        {"comment", "ignored"}};
    const Supertonic3VoiceStyle style =
        Supertonic3VoiceStyle::load(write("short.json", document.dump()));
    EXPECT_EQ(style.ttlValues.size(), 300U);
    EXPECT_EQ(style.ttlDims, (std::vector<int>{1, 50, 256}));
    EXPECT_FLOAT_EQ(style.ttlValues[299], 0.299F);
}

TEST_F(Supertonic3VoiceStyleTests, ReportsWrongDimsForTheFirstComponentThatHasThem) {
    // In the last case both components are wrong and only style_ttl is reported, as it is checked
    // first.
    const struct {
        std::vector<int> ttlDims;
        std::vector<int> dpDims;
        std::string message;
    } cases[] = {
        {{50, 256},
         {1, 8, 16},
         "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [50, 256]"},
        {{1, 50, 256},
         {1, 16, 8},
         "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [1, 16, 8]"},
        {{1, 50, 128},
         {8, 16},
         "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [1, 50, "
         "128]"},
    };
    for (const auto& [ttlDims, dpDims, message] : cases) {
        const fs::path file = write("F1.json", test::supertonic3TestVoiceStyle(ttlDims, dpDims));
        EXPECT_EQ(failureOf(file, Supertonic3Error::Case::voiceStyleShapeMismatch), message);
    }
}

TEST_F(Supertonic3VoiceStyleTests, ReportsMissingKeysWrongTypesAndUnreadableFilesWithThePath) {
    // The helpers below change a copy of this valid document, so each bad text has a single defect
    // and an error can be traced to it.
    nlohmann::json full = nlohmann::json::parse(test::supertonic3TestVoiceStyle());
    const auto without = [&](const char* component, const char* key) {
        nlohmann::json changed = full;
        changed[component].erase(key);
        return changed.dump();
    };
    const auto with = [&](const char* component, const char* key, nlohmann::json value) {
        nlohmann::json changed = full;
        changed[component][key] = std::move(value);
        return changed.dump();
    };
    nlohmann::json noDp = full;
    noDp.erase("style_dp");
    // Covers absent keys, values of the wrong type or nesting, a fractional dim, and 1e39, which
    // exceeds the largest float of about 3.4e38. The last two are truncated JSON and a top level
    // that is not an object.
    const std::string bad[] = {
        noDp.dump(),
        without("style_ttl", "data"),
        without("style_dp", "dims"),
        without("style_dp", "type"),
        with("style_ttl", "type", 32),
        with("style_dp", "dims", {1, 8.5, 16}),
        with("style_dp", "dims", "1,8,16"),
        with("style_dp", "data", {{{1.0, "two"}}}),
        with("style_dp", "data", {{{1.0, true}}}),
        with("style_dp", "data", {{1.0, 2.0}}),
        with("style_dp", "data", {{{1e39}}}),
        "{\"style_ttl\": ",
        "[]",
    };
    for (const std::string& text : bad) {
        const fs::path file = write("F1.json", text);
        const std::string message = failureOf(file, Supertonic3Error::Case::voiceStyleLoadFailed);
        // Only the start is compared, since the text after "decode: " depends on the defect.
        EXPECT_EQ(message.rfind(
                      "Supertonic3 voice style load failed at " + file.string() + ": decode: ", 0),
                  0U)
            << message;
    }
    const fs::path missing = folder_ / "voice_styles" / "M9.json";
    const std::string message = failureOf(missing, Supertonic3Error::Case::voiceStyleLoadFailed);
    EXPECT_EQ(message.rfind("Supertonic3 voice style load failed at " + missing.string() + ": ", 0),
              0U);
    // A file that cannot be opened never reaches the decoder, so the message must lack that marker
    // even though the error case is the same.
    EXPECT_EQ(message.find("decode:"), std::string::npos);
}

TEST_F(Supertonic3VoiceStyleTests, StyleDataEncodesTheKeysItDecodes) {
    const Supertonic3VoiceStyleData data =
        Supertonic3VoiceStyleData::decode(test::supertonic3TestVoiceStyle({1, 2, 3}, {1, 1, 2}));
    EXPECT_EQ(data.styleTtl.dims, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(data.styleTtl.type, "float32");
    ASSERT_EQ(data.styleTtl.data.size(), 1U);
    ASSERT_EQ(data.styleTtl.data[0].size(), 2U);
    // The second row holds values 3 to 5 counted row-major, after the three of the first row. The
    // comparison is exact, so the floats must survive the way through JSON text unchanged.
    EXPECT_EQ(data.styleTtl.data[0][1], (std::vector<float>{0.003F, 0.004F, 0.005F}));
    // Decoding the encoded form must give an equal object; the JSON text itself is not compared,
    // so key order and number formatting may differ.
    EXPECT_EQ(Supertonic3VoiceStyleData::decode(data.encoded()), data);
}

} // namespace supertonic3VoiceStyleTests
} // namespace kestrune
