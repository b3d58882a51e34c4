/*
 * Builds a complete model folder on disk for tests and offers a helper that captures the error a
 * call throws. writeKokoroTestVariant drives the rest: it walks allKokoroAneStages, gets a script
 * with its declared features from kokoroTestStage, then writes the vocabulary and the voice files
 * next to the bundles. The stages fit together by tensor layout: what one script returns has the
 * rank that a later stage declares for its input, so a change to an output shape must be carried
 * into the stages that read it.
 */
#pragma once

// A small Kokoro model set for tests: seven TorchScript stages with the real
// feature names and element types, a vocabulary and voice packs.
//
// The stages compute little. postAlbert's "duration" is "speed" x
// style_s[127] for the first token and style_s[i - 1] for token i, so a test
// sets every duration through the speed and the voice's prosody half. The
// tail returns 10 samples of 0.25 per acoustic frame.

#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneStage.h"
#include "TestModels/TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrune::test {

// Pasted as text into the tail's script, so changing it also changes the audio length: 6 frames
// give 60 samples.
inline constexpr std::int64_t kokoroTestSamplesPerFrame = 10;

// The declared shape takes the lower bound of each range, so {1, 1}, {1, 512} gives the shape {1,
// 1} with a second extent that may grow to 512.
inline TestFeature kokoroTestFeature(std::string name, TestFeatureType type,
                                     std::vector<std::pair<std::int64_t, std::int64_t>> range) {
    std::vector<std::int64_t> shape;
    for (const auto& [lower, upper] : range) {
        shape.push_back(lower);
        (void)upper;
    }
    // `range` may be moved only here, after the loop has read the bounds from it.
    return {std::move(name), type, std::move(shape), std::move(range)};
}

// Each case returns the script, the inputs with their ranges, and the outputs with the shape they
// have for the smallest input. The keys a script reads and returns must match the feature names
// declared below it.
inline TestModel kokoroTestStage(KokoroAneStage stage) {
    constexpr auto f32 = TestFeatureType::float32;
    constexpr auto f16 = TestFeatureType::float16;
    constexpr auto i32 = TestFeatureType::int32;
    const std::pair<std::int64_t, std::int64_t> one{1, 1};
    const std::pair<std::int64_t, std::int64_t> tokens{1, 512};
    // The pitch and noise curves use this range too, and they are twice as long as the acoustic
    // frames, so they stay inside it up to 500,000 frames.
    const std::pair<std::int64_t, std::int64_t> frames{1, 1'000'000};
    const std::pair<std::int64_t, std::int64_t> style{128, 128};
    const std::pair<std::int64_t, std::int64_t> four{4, 4};
    switch (stage) {
    case KokoroAneStage::albert:
        // Masked tokens become 0 and each id is repeated over 4 channels: ids {5, 9} with mask {1,
        // 0} give the rows 5 5 5 5 and 0 0 0 0.
        return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["input_ids"].float() * inputs["attention_mask"].float()
    return {"bert_dur": ids.unsqueeze(2).repeat(1, 1, 4)}
)",
                {kokoroTestFeature("input_ids", i32, {one, tokens}),
                 kokoroTestFeature("attention_mask", i32, {one, tokens})},
                {{"bert_dur", f32, {1, 1, 4}}}};
    case KokoroAneStage::postAlbert:
        // The modulo keeps later tokens off style_s[127], which belongs to the first token alone.
        // It also lets sequences longer than the style half wrap: token 127 reads style_s[126] and
        // token 128 reads style_s[0] again. "t_en" swaps the last two axes of "bert_dur", giving
        // the {1, 4, tokens} layout that alignment declares.
        return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    style = inputs["style_s"].float()
    count = inputs["input_ids"].size(1)
    duration = torch.zeros(1, count)
    duration[0, 0] = inputs["speed"].float()[0] * style[0, 127]
    for i in range(1, count):
        duration[0, i] = style[0, (i - 1) % 127]
    bert = inputs["bert_dur"].float()
    return {"duration": duration, "d": bert + 1.0, "t_en": bert.transpose(1, 2)}
)",
                {kokoroTestFeature("bert_dur", f16, {one, tokens, four}),
                 kokoroTestFeature("input_ids", i32, {one, tokens}),
                 kokoroTestFeature("style_s", f16, {one, style}),
                 kokoroTestFeature("speed", f16, {one}),
                 kokoroTestFeature("attention_mask", i32, {one, tokens})},
                {{"duration", f32, {1, 1}}, {"d", f32, {1, 1, 4}}, {"t_en", f32, {1, 4, 1}}}};
    case KokoroAneStage::alignment:
        // The frame count is the sum of the durations, so "pred_dur" {2, 3, 1} gives 6 frames.
        // Adding the two means makes "en" depend on both "d" and "t_en", while "asr" is all ones
        // whatever they hold.
        return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames = int(inputs["pred_dur"].sum())
    level = inputs["d"].float().mean() + inputs["t_en"].float().mean()
    return {"en": torch.zeros(1, 4, frames) + level, "asr": torch.ones(1, 4, frames)}
)",
                {kokoroTestFeature("pred_dur", i32, {one, tokens}),
                 kokoroTestFeature("d", f16, {one, tokens, four}),
                 kokoroTestFeature("t_en", f16, {one, four, tokens})},
                {{"en", f32, {1, 4, 1}}, {"asr", f32, {1, 4, 1}}}};
    case KokoroAneStage::prosody:
        // Both curves have two values per frame, so 6 frames give 12 pitch values and 12 for "N".
        return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames = inputs["en"].size(2)
    return {"F0": torch.ones(1, 2 * frames) * 100.0, "N": torch.ones(1, 2 * frames)}
)",
                {kokoroTestFeature("en", f16, {one, four, frames}),
                 kokoroTestFeature("style_s", f16, {one, style})},
                {{"F0", f32, {1, 2}}, {"N", f32, {1, 2}}}};
    case KokoroAneStage::noise:
        // unsqueeze turns {1, n} into {1, 1, n}, the rank the vocoder declares for its noise
        // sources. This stage takes "F0_curve" as float32 but the vocoder takes it as float16, so
        // one curve is needed in two element types.
        return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    curve = inputs["F0_curve"].unsqueeze(1)
    return {"x_source_0": curve * 0.5, "x_source_1": curve * 0.25}
)",
                {kokoroTestFeature("F0_curve", f32, {one, frames}),
                 kokoroTestFeature("style_timbre", f32, {one, style})},
                {{"x_source_0", f32, {1, 1, 2}}, {"x_source_1", f32, {1, 1, 2}}}};
    case KokoroAneStage::vocoder:
        // The output length follows "asr" alone, one value per acoustic frame; the double-length
        // curves are declared as inputs but do not affect it.
        return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames = inputs["asr"].size(2)
    return {"x_pre": torch.ones(1, frames)}
)",
                {kokoroTestFeature("asr", f16, {one, four, frames}),
                 kokoroTestFeature("F0_curve", f16, {one, frames}),
                 kokoroTestFeature("N_pred", f16, {one, frames}),
                 kokoroTestFeature("x_source_0", f16, {one, one, frames}),
                 kokoroTestFeature("x_source_1", f16, {one, one, frames}),
                 kokoroTestFeature("style_timbre", f16, {one, style})},
                {{"x_pre", f32, {1, 1}}}};
    case KokoroAneStage::tail:
        // The script is two raw strings with the constant between them, which reads "torch.ones(1,
        // frames * 10) * 0.25" once joined.
        return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames = inputs["x_pre"].size(1)
    return {"audio": torch.ones(1, frames * )" +
                    std::to_string(kokoroTestSamplesPerFrame) + R"() * 0.25}
)",
                {kokoroTestFeature("x_pre", f32, {one, frames})},
                {{"audio", f32, {1, 1}}}};
    }
    // Each stage above returns from its case, so only a value outside them gets this empty model.
    return {};
}

// A voice whose row r holds r / 1000 in every float except the prosody
// half's last, which is 1.
inline std::string kokoroTestVoicePack() {
    // 510 rows of 256 floats make 130560 elements, the count a voice pack must have.
    std::vector<float> values(510 * 256);
    for (std::size_t row = 0; row < 510; ++row) {
        for (std::size_t column = 0; column < 256; ++column) {
            // Column 255 is the last value of the prosody half, style_s[127]. At 1 it makes the
            // first token's duration equal to the speed, while the other tokens get row / 1000,
            // for example 0.099 in row 99.
            values[row * 256 + column] = column == 255 ? 1.0F : static_cast<float>(row) / 1000.0F;
        }
    }
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

// An ofstream does not create folders, so the parent comes first; this lets a voice file name
// contain a subfolder. Binary mode keeps the float bytes free of newline translation, and the
// temporary stream closes the file before the function returns.
inline void writeKokoroTestFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// The vocabulary: a 1, b 2, ... z 26, "ə" 27.
inline std::string kokoroTestVocab() {
    std::string json = "{";
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // The separator goes before each letter but the first, so no comma is left dangling: "c"
        // adds `, "c": 3`.
        json += std::string(letter == 'a' ? "" : ", ") + "\"" + letter +
                "\": " + std::to_string(letter - 'a' + 1);
    }
    return json + ", \"\u0259\": 27}";
}

// Writes the seven stages (all but `leaveOut`), "vocab.json" and the voice
// packs into a variant folder.
inline void writeKokoroTestVariant(const std::filesystem::path& folder,
                                   const std::vector<std::string>& voiceFiles,
                                   std::optional<KokoroAneStage> leaveOut = std::nullopt) {
    for (const KokoroAneStage stage : allKokoroAneStages) {
        // An empty optional compares unequal to every stage, so by default nothing is skipped.
        if (stage != leaveOut) {
            placeTorchTestModel(folder / std::string(bundleName(stage)), kokoroTestStage(stage));
        }
    }
    writeKokoroTestFile(folder / "vocab.json", kokoroTestVocab());
    for (const std::string& voiceFile : voiceFiles) {
        // Every voice file gets the same content, so a test cannot tell two voices apart by their
        // values.
        writeKokoroTestFile(folder / voiceFile, kokoroTestVoicePack());
    }
}

// The message of the KokoroAneError `call` throws, checked to be of the
// expected case; "no error" when it throws none.
template <typename Call>
std::string kokoroFailure(Call&& call, KokoroAneError::Case expected) {
    // Exceptions of other types pass through to the test. The check of the case is non-fatal, so
    // the message is still returned when the case differs.
    try {
        call();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), expected) << error.what();
        return error.what();
    }
    return "no error";
}

} // namespace kestrune::test
