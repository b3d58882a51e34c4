/*
 * Checks how PocketTtsConstantsLoader reads a language pack's constants, a voice's safetensors
 * file and raw safetensors bytes. The pack tests write small files into a temporary folder, call
 * the loader and compare the values, the log entries or the error. Failure cases start from input
 * that loads and change it, so the valid files have to be written before the damage is done.
 * loadFailure turns a thrown LoadError into a Failure value, which lets one expectation compare
 * its case, text and both numbers. The parsing tests hand bytes straight to parseSafetensors and
 * need no folder.
 */
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Logging/LogLevel.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsConstantsLoader.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "SafetensorsWriter.h"
#include "SentencePieceModelWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>

namespace kestrune {
namespace {

using Bytes = std::vector<std::uint8_t>;
using LoadError = PocketTtsConstantsLoader::LoadError;
using test::TensorSpec;

// The limit for header lengths and positions, which are signed 64-bit values; a position that
// overflows is reported as this number.
constexpr std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::string_view loaderCategory = "PocketTtsConstantsLoader";

// Replaces a file that already exists, which the tests rely on when they overwrite part of a valid
// pack. The folder must exist. The stream closes on return, so the bytes are on file before the
// loader opens it.
void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
}

// `count` floats 0.5, 1.5, 2.5, ... followed by `trailing` stray bytes.
Bytes floatFile(std::size_t count, std::size_t trailing = 0) {
    // Each value tells its own index, so a test can prove where a value came from: index 1024
    // holds 1024.5.
    std::vector<float> values(count);
    for (std::size_t index = 0; index < count; ++index) {
        values[index] = static_cast<float>(index) + 0.5f;
    }
    Bytes bytes = test::floatBytes(values);
    // Fewer than four trailing bytes never form another float, so they change the file's size but
    // not its count of whole values.
    bytes.insert(bytes.end(), trailing, 0xAB);
    return bytes;
}

// What a LoadError carried, for comparing in one expectation.
struct Failure {
    // The two numbers stay 0 for errors that carry no sizes, so comparing against such a Failure
    // also checks that the error reports zeros.
    LoadError::Case errorCase;
    std::string text;
    std::int64_t expected = 0;
    std::int64_t actual = 0;

    friend bool operator==(const Failure&, const Failure&) = default;
    // Lets a failed expectation print the error's content; the case appears as its enum number.
    friend std::ostream& operator<<(std::ostream& stream, const Failure& failure) {
        return stream << static_cast<int>(failure.errorCase) << " '" << failure.text << "' ("
                      << failure.expected << ", " << failure.actual << ")";
    }
};

// Returns nullopt when the action succeeds, which never equals an expected Failure, so input that
// loads by mistake fails the test. Only LoadError is caught: any other exception passes through to
// the caller.
std::optional<Failure> loadFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const LoadError& error) {
        return Failure{error.errorCase(), error.text(), error.expected(), error.actual()};
    }
    return std::nullopt;
}

Failure invalidSize(std::string text, std::int64_t expected, std::int64_t actual) {
    return {LoadError::Case::invalidSize, std::move(text), expected, actual};
}

Failure malformed(std::string text) {
    return {LoadError::Case::malformed, std::move(text)};
}

Failure fileNotFound(std::string text) {
    return {LoadError::Case::fileNotFound, std::move(text)};
}

// Gives each test its own empty pack. The inner folder is named "english" because the loader's log
// message ends with the pack folder's name.
class PocketTtsConstantsLoaderTests : public testing::Test {
protected:
    void SetUp() override {
        pack_ = test::temporaryTestFolder("english") / "english";
        // Clears what an interrupted run may have left, since a stray bos_before_voice.bin would
        // change what the loader returns and logs. The parent goes too, as it exists only to hold
        // the pack.
        std::filesystem::remove_all(pack_.parent_path());
        std::filesystem::create_directories(constants());
    }
    void TearDown() override { std::filesystem::remove_all(pack_.parent_path()); }

    std::filesystem::path constants() const { return pack_ / "constants_bin"; }

    // A pack that loads: 32 BOS values, two table rows, a small tokenizer.
    void writeValidPack() const {
        writeFile(constants() / "bos_emb.bin", floatFile(32));
        // 2,048 floats make two rows of 1,024, the smallest table in which a second row can be
        // checked. The optional bos_before_voice.bin is neither written nor removed here.
        writeFile(constants() / "text_embed_table.bin", floatFile(2048));
        writeFile(constants() / "tokenizer.model",
                  test::sentencePieceModel({{"\u2581", -1.0f}, {"a", -1.0f}}));
    }

    void writeVoice(const std::string& fileName, const Bytes& bytes) const {
        writeFile(constants() / fileName, bytes);
    }

    // Writes the tensors as voice "v", replacing the previous one, and returns how loading it
    // failed. The fixed name is why the expected texts begin with "v.safetensors".
    std::optional<Failure> voiceFailure(const std::vector<TensorSpec>& tensors) const {
        writeVoice("v.safetensors", test::safetensorsFile(tensors));
        return loadFailure([&] { PocketTtsConstantsLoader::loadVoice("v", pack_); });
    }

    std::filesystem::path pack_;
};

TEST_F(PocketTtsConstantsLoaderTests, LoadsAPackAndLogsIt) {
    writeValidPack();
    // Up to three stray bytes after the last value are ignored.
    writeFile(constants() / "bos_emb.bin", floatFile(32, 2));
    // The three files carry 2, 1 and 3 stray bytes, so each possible remainder of a division by
    // four occurs once.
    writeFile(constants() / "text_embed_table.bin", floatFile(2048, 1));
    writeFile(constants() / "bos_before_voice.bin", floatFile(1024, 3));
    const auto logs = test::RecordingLogSink::install();

    const PocketTtsConstantsBundle bundle = PocketTtsConstantsLoader::load(pack_);
    EXPECT_EQ(bundle.bosEmbedding.size(), 32u);
    EXPECT_EQ(bundle.bosEmbedding.back(), 31.5f);
    ASSERT_EQ(bundle.textEmbedTable.size(), 2048u);
    // The first value of the second row: index 1024 plus 0.5, which shows that the rows follow
    // each other without a gap.
    EXPECT_EQ(bundle.textEmbedTable[1024], 1024.5f);
    // The word mark, piece 0, is put before the text, so the single letter gives two tokens.
    EXPECT_EQ(bundle.tokenizer.encode("a"), (std::vector<std::int64_t>{0, 1}));
    ASSERT_TRUE(bundle.bosBeforeVoice.has_value());
    EXPECT_EQ(bundle.bosBeforeVoice->size(), 1024u);
    EXPECT_EQ(logs.sink().messages(loaderCategory),
              std::vector<std::string>{"Loaded PocketTTS constants from english"});
}

TEST_F(PocketTtsConstantsLoaderTests, APackWithoutBosBeforeVoiceLoadsWithoutIt) {
    writeValidPack();
    const auto logs = test::RecordingLogSink::install();
    // Appending an empty component leaves a trailing separator on the path. The pack's name must
    // still come out as "english" in the log instead of as an empty last component.
    EXPECT_FALSE(PocketTtsConstantsLoader::load(pack_ / "").bosBeforeVoice.has_value());
    const std::vector<test::RecordedLogEntry> entries = logs.sink().entries();
    // Entries are counted across all categories, and their order matters: the note on the absent
    // file comes before the success message.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::debug);
    EXPECT_EQ(entries[0].message,
              "PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill "
              "will fail until the language pack is updated");
    EXPECT_EQ(entries[1].message, "Loaded PocketTTS constants from english");
}

TEST_F(PocketTtsConstantsLoaderTests, EachConstantsFileIsCheckedInFileOrder) {
    // One way to damage a valid constants folder, with the error it must lead to.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        Failure expected;
    };
    // Sizes are reported in whole floats and not in bytes: 124 bytes count as 31 values and three
    // bytes as 0. The table has no fixed row count, so its expected number is the row width of
    // 1,024; 0 and 1,025 values are both refused, as neither gives one or more full rows.
    const std::vector<Case> cases{
        {"bos_emb of 124 bytes",
         [](const auto& folder) { writeFile(folder / "bos_emb.bin", floatFile(31)); },
         invalidSize("bos_emb", 32, 31)},
        {"bos_emb of 33 values",
         [](const auto& folder) { writeFile(folder / "bos_emb.bin", floatFile(33)); },
         invalidSize("bos_emb", 32, 33)},
        {"no bos_emb", [](const auto& folder) { std::filesystem::remove(folder / "bos_emb.bin"); },
         fileNotFound("bos_emb")},
        {"empty table", [](const auto& folder) { writeFile(folder / "text_embed_table.bin", {}); },
         invalidSize("text_embed_table", 1024, 0)},
        {"table of three bytes",
         [](const auto& folder) {
             writeFile(folder / "text_embed_table.bin", {1, 2, 3});
         },
         invalidSize("text_embed_table", 1024, 0)},
        {"table of a row and a value",
         [](const auto& folder) { writeFile(folder / "text_embed_table.bin", floatFile(1025)); },
         invalidSize("text_embed_table", 1024, 1025)},
        {"no table",
         [](const auto& folder) { std::filesystem::remove(folder / "text_embed_table.bin"); },
         fileNotFound("text_embed_table")},
        {"no tokenizer",
         [](const auto& folder) { std::filesystem::remove(folder / "tokenizer.model"); },
         fileNotFound("tokenizer.model")},
        {"tokenizer cut inside a record",
         [](const auto& folder) {
             writeFile(folder / "tokenizer.model", {0x0A, 0x09, 0x0A});
         },
         {LoadError::Case::tokenizerLoadFailed,
          SentencePieceProto::ParseError(SentencePieceProto::ParseError::Case::unexpectedEnd)
              .what()}},
        {"bos_before_voice of 1,023 values and two bytes",
         [](const auto& folder) { writeFile(folder / "bos_before_voice.bin", floatFile(1023, 2)); },
         invalidSize("bos_before_voice", 1024, 1023)},
        // The earlier file's failure is the one reported.
        {"bad bos_emb and no tokenizer",
         [](const auto& folder) {
             writeFile(folder / "bos_emb.bin", floatFile(1));
             std::filesystem::remove(folder / "tokenizer.model");
         },
         invalidSize("bos_emb", 32, 1)},
    };
    for (const Case& testCase : cases) {
        writeValidPack();
        // writeValidPack restores the three required files but leaves this one alone. Without the
        // removal, the 1,023-value file from one case would still lie there in the next.
        std::filesystem::remove(constants() / "bos_before_voice.bin");
        testCase.damage(constants());
        EXPECT_EQ(loadFailure([&] { PocketTtsConstantsLoader::load(pack_); }), testCase.expected)
            << testCase.name;
    }
}

TEST_F(PocketTtsConstantsLoaderTests, TokenizerFailuresCarryTheParseErrorsDescription) {
    writeValidPack();
    writeFile(constants() / "tokenizer.model", {0x0B});
    // Handled without loadFailure so that the error's text is compared with a literal. The
    // typographic apostrophe is part of the expected text.
    try {
        PocketTtsConstantsLoader::load(pack_);
        FAIL() << "a group tag was accepted";
    } catch (const LoadError& error) {
        EXPECT_EQ(error.errorCase(), LoadError::Case::tokenizerLoadFailed);
        EXPECT_EQ(error.text(), "The operation couldn’t be completed. "
                                "(Kestrune.SentencePieceProto.ParseError error 0.)");
    }
}

TEST_F(PocketTtsConstantsLoaderTests, UnreadableFilesPassTheFileSystemErrorOn) {
    writeValidPack();
    // A folder in the file's place exists but can't be read as a file, so this is not a
    // fileNotFound case. The file has to go first, because a folder can't be created over it.
    std::filesystem::remove(constants() / "bos_emb.bin");
    std::filesystem::create_directory(constants() / "bos_emb.bin");
    EXPECT_THROW(PocketTtsConstantsLoader::load(pack_), PlatformError);
}

TEST_F(PocketTtsConstantsLoaderTests, LoadsAShippedVoice) {
    std::vector<TensorSpec> tensors = test::voiceLayers({0, 1}, 3);
    // Four tensors that must be ignored: another suffix, an index that is no number, a name that
    // ends after the index, and another prefix. If layer 7 were counted, the indices 0, 1, 7 would
    // be refused as not contiguous.
    tensors.push_back({"transformer.layers.0.mlp/weight", "F16", {2}, {0, 0, 0, 0}});
    tensors.push_back({"transformer.layers.x.self_attn/cache", "F32", {1}, {0, 0, 0, 0}});
    tensors.push_back({"transformer.layers.7", "F32", {1}, {0, 0, 0, 0}});
    tensors.push_back({"decoder.bias", "F32", {1}, {0, 0, 0, 0}});
    writeVoice("alba.safetensors", test::safetensorsFile(tensors));
    const auto logs = test::RecordingLogSink::install();

    // The "!" is dropped before the file name is built, so this opens alba.safetensors, and the
    // log names the voice without it.
    const PocketTtsVoiceData voice = PocketTtsConstantsLoader::loadVoice("alba!", pack_);
    EXPECT_TRUE(voice.audioPrompt.empty());
    EXPECT_EQ(voice.promptLength, 0);
    ASSERT_TRUE(voice.cacheSnapshot.has_value());
    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 3);
    ASSERT_EQ(voice.cacheSnapshot->layers.size(), 2u);
    EXPECT_EQ(voice.cacheSnapshot->layers[1].cache, test::layerCacheValues(1, 3));
    EXPECT_EQ(voice.cacheSnapshot->layers[0].offset, 3);
    // Each layer keeps the offset stored for it: layer 1 has 4 although the cache length is 3, so
    // the offset is not derived from the shape.
    EXPECT_EQ(voice.cacheSnapshot->layers[1].offset, 4);
    EXPECT_EQ(logs.sink().messages(loaderCategory),
              std::vector<std::string>{"Loaded PocketTTS voice 'alba' from safetensors (2 layers, "
                                       "seq=3)"});
}

TEST_F(PocketTtsConstantsLoaderTests, AFullLengthPromptCacheHoldsAllItsValues) {
    writeVoice("alba.safetensors", test::safetensorsFile(test::voiceLayers({0}, 125)));
    const PocketTtsVoiceData voice = PocketTtsConstantsLoader::loadVoice("alba", pack_);
    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 125);
    // The shape is [2, 1, 125, 16, 64], and 2 × 125 × 16 × 64 = 256,000 values.
    EXPECT_EQ(voice.cacheSnapshot->layers[0].cache.size(), 256000u);
}

TEST_F(PocketTtsConstantsLoaderTests, VoiceNamesKeepOnlyLettersNumbersAndUnderscores) {
    // The two voices differ in cache length, 1 and 2, so the length read back tells which file was
    // opened.
    writeVoice("alba.safetensors", test::safetensorsFile(test::voiceLayers({0}, 1)));
    writeVoice("v\u00E9ra_2.safetensors", test::safetensorsFile(test::voiceLayers({0}, 2)));
    // Dots, the slash and the space are dropped, which leaves "alba" inside the constants folder.
    // The next name shows that a letter outside ASCII, digits and the underscore stay.
    EXPECT_EQ(PocketTtsConstantsLoader::loadVoice("../al ba", pack_).cacheSnapshot->cacheSeqLen, 1);
    EXPECT_EQ(PocketTtsConstantsLoader::loadVoice("v\u00E9ra_2?", pack_).cacheSnapshot->cacheSeqLen,
              2);
    // With no character left there is no file to look for; the text then quotes the name as it was
    // given, and not the filtered one.
    EXPECT_EQ(loadFailure([&] { PocketTtsConstantsLoader::loadVoice("?!/.", pack_); }),
              fileNotFound("invalid voice name: ?!/."));
    EXPECT_EQ(loadFailure([&] { PocketTtsConstantsLoader::loadVoice("", pack_); }),
              fileNotFound("invalid voice name: "));
    // Here "bob" is left, so the lookup goes ahead and the text names the file that was not found.
    EXPECT_EQ(loadFailure([&] { PocketTtsConstantsLoader::loadVoice("bob.", pack_); }),
              fileNotFound("bob.safetensors"));
}

TEST_F(PocketTtsConstantsLoaderTests, VoiceLayoutsThatDoNotHoldUp) {
    // Takes the list by value, so a change affects one case only and twoLayers stays valid for the
    // others.
    const auto withTensor = [](std::vector<TensorSpec> tensors, std::size_t index,
                               const std::function<void(TensorSpec&)>& change) {
        change(tensors[index]);
        return tensors;
    };
    // The order is layer 0 cache, layer 0 offset, layer 1 cache, layer 1 offset; the indices 0 to
    // 3 in the cases below depend on it.
    const std::vector<TensorSpec> twoLayers = test::voiceLayers({0, 1}, 2);
    struct Case {
        const char* name;
        std::vector<TensorSpec> tensors;
        Failure expected;
    };
    // For a gap, the numbers are the index that was due and the one found: layers 0, 1, 3 give 2
    // and 3, and layers 1, 2 give 0 and 1. An offset must have shape [1] and type I64, and a cache
    // must be F32.
    const std::vector<Case> cases{
        {"no caches",
         {{"other", "F32", {1}, {0, 0, 0, 0}}},
         invalidSize("v.safetensors: no transformer.layers.*.self_attn/cache entries", 1, 0)},
        {"gap at 2", test::voiceLayers({0, 1, 3}, 1),
         invalidSize("v.safetensors: layer indices not contiguous (gap at 2)", 2, 3)},
        {"not starting at 0", test::voiceLayers({1, 2}, 1),
         invalidSize("v.safetensors: layer indices not contiguous (gap at 0)", 0, 1)},
        {"offset missing",
         {twoLayers[0], twoLayers[1], twoLayers[2]},
         malformed("v.safetensors: cache/offset layer indices differ (caches: [0, 1], offsets: "
                   "[0])")},
        {"unexpected shape",
         withTensor(twoLayers, 0,
                    [](TensorSpec& cache) {
                        // Only the sequence length, the third dimension, may vary; a last
                        // dimension of 32 instead of 64 is refused.
                        cache.shape = {2, 1, 2, 16, 32};
                    }),
         malformed("v.safetensors: unexpected cache shape [2, 1, 2, 16, 32]")},
        {"shape mismatch",
         withTensor(twoLayers, 2,
                    [](TensorSpec& cache) {
                        // A length of 4 is a valid shape by itself, but it differs from layer 0's
                        // length of 2, and all layers of a voice share one length.
                        cache.shape = {2, 1, 4, 16, 64};
                    }),
         malformed("v.safetensors: cache shape mismatch at layer 1 ([2, 1, 4, 16, 64] vs [2, 1, "
                   "2, 16, 64])")},
        {"cache dtype", withTensor(twoLayers, 2, [](TensorSpec& cache) { cache.dtype = "F16"; }),
         malformed("v.safetensors: layer 1 cache dtype F16 (want F32)")},
        {"offset dtype", withTensor(twoLayers, 1, [](TensorSpec& offset) { offset.dtype = "I32"; }),
         malformed("v.safetensors: layer 0 offset shape/dtype unexpected ([1], I32)")},
        {"offset shape",
         withTensor(twoLayers, 3,
                    [](TensorSpec& offset) {
                        offset.shape = {1, 1};
                    }),
         malformed("v.safetensors: layer 1 offset shape/dtype unexpected ([1, 1], I64)")},
        {"offset shorter than 8 bytes",
         withTensor(twoLayers, 1, [](TensorSpec& offset) { offset.data.resize(4); }),
         invalidSize("v.safetensors: layer 0 offset holds fewer than 8 bytes", 8, 4)},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(voiceFailure(testCase.tensors), testCase.expected) << testCase.name;
    }
}

TEST_F(PocketTtsConstantsLoaderTests, VoiceIndicesReadAsSignedDecimalsAndDuplicatesCollapse) {
    // "+1" is layer 1; "01" and "1" name one layer, of which one tensor stays.
    std::vector<TensorSpec> tensors = test::voiceLayers({0}, 1);
    std::vector<TensorSpec> layerOne = test::voiceLayer(1, 1);
    // Tensor names in the file stay distinct, so the header keeps all of them; they meet only once
    // the index text is read as a number.
    layerOne[0].name = "transformer.layers.+1.self_attn/cache";
    layerOne[1].name = "transformer.layers.01.self_attn/offset";
    tensors.insert(tensors.end(), layerOne.begin(), layerOne.end());
    tensors.push_back({"transformer.layers.1.self_attn/offset", "I64", {1}, test::int64Bytes(1)});
    writeVoice("v.safetensors", test::safetensorsFile(tensors));
    const PocketTtsVoiceData voice = PocketTtsConstantsLoader::loadVoice("v", pack_);
    ASSERT_EQ(voice.cacheSnapshot->layers.size(), 2u);
    EXPECT_EQ(voice.cacheSnapshot->layers[1].cache, test::layerCacheValues(1, 1));
    // The offset under "01" is 2 and the one under "1" is 1. Which of them stays is left open, so
    // the test accepts either.
    EXPECT_TRUE(voice.cacheSnapshot->layers[1].offset == 2 ||
                voice.cacheSnapshot->layers[1].offset == 1);
}

TEST_F(PocketTtsConstantsLoaderTests, ACacheSpanShorterThanItsShapeIsReadAsFarAsItGoes) {
    std::vector<TensorSpec> tensors = test::voiceLayers({0}, 2);
    // Ten bytes hold two whole floats and two bytes over, while the shape asks for 2 × 2 × 16 × 64
    // = 4,096 values. The cache comes back with two values and no error, unlike an offset that is
    // too short.
    tensors[0].data.resize(10);
    writeVoice("v.safetensors", test::safetensorsFile(tensors));
    EXPECT_EQ(PocketTtsConstantsLoader::loadVoice("v", pack_).cacheSnapshot->layers[0].cache,
              (std::vector<float>{0.0f, 1.0f}));
}

// The reader itself, on bytes.
class SafetensorsParsingTests : public testing::Test {
protected:
    // The name "v" serves only to label the messages, which add ".safetensors" to it; no file is
    // opened.
    static std::optional<Failure> failure(const Bytes& bytes) {
        return loadFailure([&] { PocketTtsConstantsLoader::parseSafetensors(bytes, "v"); });
    }

    // A file with one tensor "t" of the given entry text over `dataSize`
    // data bytes.
    static Bytes fileWithEntry(const std::string& entry, std::size_t dataSize = 16) {
        return test::safetensorsFile("{\"t\":" + entry + "}", Bytes(dataSize, 0));
    }
};

TEST_F(SafetensorsParsingTests, FindsEveryTensorWithItsPlaceInTheFile) {
    // "__metadata__", a string and a number are skipped as non-tensors. The shape 2.7 is cut to 2,
    // and -1 is kept. The reader checks neither the type name nor whether the shape fits the span;
    // for voices, the layout checks of loadVoice do that.
    const std::string header = R"({"__metadata__":{"a":"b"},"s":"text","n":3,)"
                               R"("x":{"dtype":"BF16","shape":[2.7,-1],"data_offsets":[4,8]},)"
                               R"("y":{"dtype":"F32","shape":[],"data_offsets":[8,8]}})";
    const Bytes bytes = test::safetensorsFile(header, Bytes(8, 1));
    // The data begins after the 8-byte length and the header text. Offsets in the header count
    // from here, while the parsed tensors hold positions in the whole file, so x with [4, 8]
    // starts at headerEnd + 4 and is 4 bytes long. The empty y may start right at the end of the
    // file.
    const auto headerEnd = static_cast<std::int64_t>(8 + header.size());
    EXPECT_EQ(PocketTtsConstantsLoader::parseSafetensors(bytes, "v"),
              (SafetensorsTensors{{"x", {"BF16", {2, -1}, headerEnd + 4, 4}},
                                  {"y", {"F32", {}, headerEnd + 8, 0}}}));
    EXPECT_TRUE(
        PocketTtsConstantsLoader::parseSafetensors(test::safetensorsFile("{}"), "v").empty());
}

TEST_F(SafetensorsParsingTests, FileAndHeaderFailures) {
    Bytes hugeHeaderLength(16, 0);
    // The length is little-endian, so setting the top bit of its last byte gives 2 to the power of
    // 63, one more than a signed 64-bit integer can hold.
    hugeHeaderLength[7] = 0x80;
    const Bytes overflowingHeader = test::safetensorsFile("{}");
    Bytes headerPastTheEnd = overflowingHeader;
    // The file is 10 bytes long, 8 for the length and 2 for "{}". Changing the length from 2 to
    // 100 makes the header run past the end, and the error reports 10 and 100.
    headerPastTheEnd[0] = 100;

    EXPECT_EQ(failure(Bytes(7, 0)), invalidSize("v.safetensors: too small", 8, 7));
    EXPECT_EQ(failure(hugeHeaderLength),
              invalidSize("v.safetensors: header length 9223372036854775808 exceeds Int.max",
                          maxInt, 16));
    EXPECT_EQ(failure(headerPastTheEnd), invalidSize("v.safetensors: header overflow", 10, 100));
    EXPECT_EQ(failure(test::safetensorsFile("[1, 2]")),
              malformed("v.safetensors: header is not a JSON object"));
    // The rest of the text comes from the JSON parser, so only the part before it is compared.
    const std::optional<Failure> notJson = failure(test::safetensorsFile("{\"t\": "));
    ASSERT_TRUE(notJson.has_value());
    EXPECT_EQ(notJson->errorCase, LoadError::Case::malformed);
    EXPECT_TRUE(notJson->text.starts_with("v.safetensors: header JSON parse failed: "))
        << notJson->text;
    // The syntax is valid JSON, but the number is too large for a double; this counts as malformed
    // as well.
    EXPECT_EQ(failure(test::safetensorsFile("{\"t\": 1e999}"))->errorCase,
              LoadError::Case::malformed);
}

TEST_F(SafetensorsParsingTests, EntryFailures) {
    // The checks run from form to range: missing or mistyped fields, then numbers that are no
    // 64-bit integers, then the span itself. In the negative span the two numbers are its start
    // and end, 8 and 4. The zeros in the first overflow case are placeholders that the loop below
    // fills in.
    const std::vector<std::pair<std::string, Failure>> cases{
        {R"({"shape":[1],"data_offsets":[0,4]})", malformed("v.safetensors: malformed entry 't'")},
        {R"({"dtype":7,"shape":[1],"data_offsets":[0,4]})",
         malformed("v.safetensors: malformed entry 't'")},
        {R"({"dtype":"F32","shape":1,"data_offsets":[0,4]})",
         malformed("v.safetensors: malformed entry 't'")},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,4,8]})",
         malformed("v.safetensors: malformed entry 't'")},
        {R"({"dtype":"F32","shape":["1"],"data_offsets":[0,4]})",
         malformed("v.safetensors: bad shape for 't'")},
        {R"({"dtype":"F32","shape":[1e30],"data_offsets":[0,4]})",
         malformed("v.safetensors: bad shape for 't'")},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,null]})",
         malformed("v.safetensors: bad offsets for 't'")},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[0,18446744073709551615]})",
         malformed("v.safetensors: bad offsets for 't'")},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[8,4]})",
         invalidSize("v.safetensors: negative span for 't'", 8, 4)},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[-4,4]})",
         invalidSize("v.safetensors: tensor 't' starts before the data", 0, -4)},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[12,20]})",
         invalidSize("v.safetensors: tensor 't' overflows file", 0, 0)},
        {R"({"dtype":"F32","shape":[1],"data_offsets":[9223372036854775000,9223372036854775807]})",
         invalidSize("v.safetensors: tensor 't' overflows file", 0, maxInt)},
    };
    for (const auto& [entry, expected] : cases) {
        const Bytes bytes = fileWithEntry(entry);
        // The file size depends on the length of the entry's text, so the numbers for an overflow
        // can't be written in the table and are worked out for each file.
        Failure adjusted = expected;
        if (adjusted.text.ends_with("overflows file")) {
            // Expected is the file size; actual the end position unless it
            // overflowed.
            const auto dataStart = static_cast<std::int64_t>(bytes.size()) - 16;
            adjusted.expected = static_cast<std::int64_t>(bytes.size());
            if (adjusted.actual == 0) {
                // The offsets [12, 20] end 4 bytes past the 16 data bytes, at dataStart + 20. In
                // the other overflow case, adding dataStart to the end offset exceeds 64 bits, so
                // maxInt from the table stands.
                adjusted.actual = dataStart + 20;
            }
        }
        EXPECT_EQ(failure(bytes), adjusted) << entry;
    }
}

} // namespace
} // namespace kestrune
