#pragma once

// Small TorchScript models with the feature names, types and shapes of the
// eight StyleTTS2 stages, written by the test-model writer. Their outputs
// follow their inputs, so a test can read back what each stage was given:
//
// - text encoder: "t_en" [1, 3, n], the ids times 1, 2 and 3; it refuses an
//   input_lengths other than n and a text_mask that is not all zeros.
// - BERT (padded length P): "bert_dur" [1, P, 2] holding the ids and the
//   mask, "d_en" [1, 2, P] holding the ids and the ids + 1; it refuses
//   another P, a mask that is not a prefix of ones and padding that is not 0.
// - reference encoder: "ref_s" [1, 256]: frames, the mel's mean, then
//   0.001·k.
// - sampler (P): "s_pred" [1, 256]: the first 120 embedded ids, then P, the
//   first initial noise value, the last auxiliary one, features[0] and the
//   mask's sum.
// - duration predictor: every token lasts (id mod 15) + 1 frames, set
//   through 20 logits; "d_pred" [1, n, 3] holds the ids.
// - F0 / N / harmonic source: "F0_pred" and "N_pred" [1, 2F],
//   "har_source" [1, 1, 300 F] starting with the first channel of "en".
// - decoder pre-stage: "x_pre" [1, 512, 2F], channel 0 the first channel of
//   "asr", each frame twice.
// - decoder upsampler: "waveform" [1, 300 F + 50]: "ref" (128 values), the
//   first F harmonic-source values, then every other value of channel 0 of
//   "x_pre".

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ModelNamesTTS.h"
#include "TorchTestModelWriter.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace kestrune::test::styleTTS2 {

inline constexpr std::int64_t most = 10000000;

inline TestFeature tokenRow(const char* name, TestFeatureType type = TestFeatureType::int32) {
    return {name, type, {1, 1}, {{1, 1}, {1, most}}};
}

inline TestFeature fixed(const char* name, std::vector<std::int64_t> shape) {
    return {name, TestFeatureType::float32, std::move(shape)};
}

// A float32 feature whose dimensions marked 0 in `shape` take any extent.
inline TestFeature ranged(const char* name, std::vector<std::int64_t> shape) {
    TestFeature feature{name, TestFeatureType::float32, shape};
    for (std::int64_t& extent : feature.shape) {
        feature.shapeRange.push_back(extent == 0
                                         ? std::pair<std::int64_t, std::int64_t>{1, most}
                                         : std::pair<std::int64_t, std::int64_t>{extent, extent});
        extent = extent == 0 ? 1 : extent;
    }
    return feature;
}

inline TestModel textEncoder(bool misshapen = false) {
    return {std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    tokens = inputs["tokens"]
    n = tokens.size(1)
    assert not (int(inputs["input_lengths"][0].item()) != n), "input_lengths is not the token count"
    assert not (bool((inputs["text_mask"] != 0).any())), "text_mask is not all zeros"
    t = tokens.float().reshape(1, 1, n)
)") + (misshapen ? "    return {\"t_en\": torch.zeros(1, 1, n + 1)}\n"
                 : "    return {\"t_en\": torch.cat([t, t * 2.0, t * 3.0], 1)}\n"),
            {tokenRow("tokens"),
             {"input_lengths", TestFeatureType::int32, {1}},
             tokenRow("text_mask", TestFeatureType::float32)},
            {fixed("t_en", {1, 3, 1})}};
}

// Extra outputs of a BERT variant.
enum class BertVariant { regular, threeOutputs, shortDEn };

inline TestModel bert(std::int64_t padded, BertVariant variant = BertVariant::regular) {
    std::string outputs =
        R"(    return {"bert_dur": torch.cat([t, m], 2), "d_en": torch.cat([row, row + 1.0], 1)})";
    if (variant == BertVariant::threeOutputs) {
        outputs =
            R"(    return {"bert_dur": torch.cat([t, m], 2), "d_en": torch.cat([row, row + 1.0], 1), "extra": m})";
    } else if (variant == BertVariant::shortDEn) {
        outputs =
            R"(    return {"bert_dur": torch.cat([t, m], 2), "d_en": torch.cat([row, row + 1.0], 1)[:, :, 1:]})";
    }
    std::vector<TestFeature> described{fixed("bert_dur", {1, padded, 2}),
                                       fixed("d_en", {1, 2, padded})};
    if (variant == BertVariant::threeOutputs) {
        described.push_back(fixed("extra", {1, padded, 1}));
    }
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    tokens = inputs["tokens"]
    mask = inputs["attention_mask"]
    p = tokens.size(1)
    assert p == )" +
                std::to_string(padded) +
                R"(, "unexpected padded length"
    real = int(mask.sum().item())
    expected = torch.zeros(1, p)
    expected[0, :real] = 1
    assert not (not bool(torch.equal(mask.float(), expected))), "attention_mask is not a prefix of ones"
    assert not (bool((tokens[0, real:] != 0).any())), "padding is not zeros"
    t = tokens.float().reshape(1, p, 1)
    m = mask.float().reshape(1, p, 1)
    row = tokens.float().reshape(1, 1, p)
)" + outputs + "\n",
            {tokenRow("tokens"), tokenRow("attention_mask")},
            described};
}

inline TestModel refEncoder() {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mel = inputs["mel"]
    out = torch.arange(256).float().reshape(1, 256) * 0.001
    out[0, 0] = float(mel.size(3))
    out[0, 1] = mel.mean()
    return {"ref_s": out}
)",
            {ranged("mel", {1, 1, 80, 0})},
            {fixed("ref_s", {1, 256})}};
}

inline TestModel sampler(std::int64_t padded) {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    emb = inputs["embedding"]
    p = emb.size(1)
    assert p == )" +
                std::to_string(padded) +
                R"(, "unexpected padded length"
    out = torch.zeros(1, 256)
    k = min(p, 120)
    out[0, :k] = emb[0, :k, 0]
    out[0, 120] = float(p)
    out[0, 121] = inputs["noise_init"][0, 0, 0]
    out[0, 122] = inputs["noises_aux"][3, 0, 0, 255]
    out[0, 123] = inputs["features"][0, 0]
    out[0, 124] = emb[0, :, 1].sum()
    return {"s_pred": out}
)",
            {fixed("noise_init", {1, 1, 256}), fixed("noises_aux", {4, 1, 1, 256}),
             ranged("embedding", {1, 0, 0}), fixed("features", {1, 256})},
            {fixed("s_pred", {1, 256})}};
}

inline TestModel durationPredictor() {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    d_en = inputs["d_en"]
    n = d_en.size(2)
    assert not (bool((inputs["text_mask"] != 0).any())), "text_mask is not all zeros"
    ids = d_en[0, 0, :]
    frames = torch.remainder(ids, 15.0) + 1.0
    c = torch.arange(20).float().reshape(1, 1, 20)
    logits = torch.where(c < frames.reshape(1, n, 1), torch.full([1, n, 20], 20.0), torch.full([1, n, 20], -20.0))
    column = ids.reshape(1, n, 1)
    return {"d_pred": torch.cat([column, column * 2.0, column * 3.0], 2), "duration_logits": logits}
)",
            {ranged("d_en", {1, 0, 0}), fixed("s", {1, 128}), ranged("text_mask", {1, 0})},
            {fixed("d_pred", {1, 1, 3}), fixed("duration_logits", {1, 1, 20})}};
}

inline TestModel fusedF0nHarSource() {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    en = inputs["en"]
    f = en.size(2)
    f0 = en[0, 1, :].repeat_interleave(2).reshape(1, 2 * f)
    har = torch.zeros(1, 1, 300 * f)
    har[0, 0, :f] = en[0, 0, :]
    return {"F0_pred": f0, "N_pred": f0 * 0.5, "har_source": har}
)",
            {ranged("en", {1, 0, 0}), fixed("s", {1, 128})},
            {fixed("F0_pred", {1, 2}), fixed("N_pred", {1, 2}), fixed("har_source", {1, 1, 300})}};
}

inline TestModel decoderPre(std::int64_t channels = 512) {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    asr = inputs["asr"]
    f = asr.size(2)
    assert not (inputs["f0_pred"].size(1) != 2 * f or inputs["n_pred"].size(1) != 2 * f), "f0_pred or n_pred is not 2F long"
    x = torch.zeros(1, )" +
                std::to_string(channels) +
                R"(, 2 * f)
    x[0, 0, :] = asr[0, 0, :].repeat_interleave(2)
    return {"x_pre": x}
)",
            {ranged("asr", {1, 0, 0}), ranged("f0_pred", {1, 0}), ranged("n_pred", {1, 0}),
             fixed("ref", {1, 128})},
            {fixed("x_pre", {1, channels, 2})}};
}

// `extra` samples follow the 300 F of every frame; `frames` false returns
// only the extra samples.
inline TestModel decoderUpsample(bool frames = true) {
    return {std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x_pre"]
    f = x.size(2) // 2
    har = inputs["har_source"]
)") + (frames ? R"(    w = torch.zeros(1, 300 * f + 50)
    w[0, :128] = inputs["ref"][0]
    w[0, 128:128 + f] = har[0, 0, :f]
    w[0, 128 + f:128 + 2 * f] = x[0, 0, 0::2]
    return {"waveform": w}
)"
              : "    return {\"waveform\": torch.ones(1, 50)}\n"),
            {ranged("x_pre", {1, 512, 0}), fixed("ref", {1, 128}), ranged("har_source", {1, 1, 0})},
            {fixed("waveform", {1, 350})}};
}

// Every bundle by its file name: the eight defaults and the six of the
// buckets.
inline std::map<std::string, TestModel> modelSet() {
    namespace names = ModelNames::StyleTTS2;
    return {
        {std::string(names::textEncoderFile), textEncoder()},
        {std::string(names::bertFile), bert(57)},
        {std::string(names::refEncoderFile), refEncoder()},
        {std::string(names::fusedDiffusionSamplerFile), sampler(57)},
        {std::string(names::durationPredictorFile), durationPredictor()},
        {std::string(names::fusedF0nHarSourceFile), fusedF0nHarSource()},
        {std::string(names::decoderPreFile), decoderPre()},
        {std::string(names::decoderUpsampleFile), decoderUpsample()},
        {std::string(names::bertT64File), bert(64)},
        {std::string(names::bertT128File), bert(128)},
        {std::string(names::bertT256File), bert(256)},
        {std::string(names::fusedDiffusionSamplerT64File), sampler(64)},
        {std::string(names::fusedDiffusionSamplerT128File), sampler(128)},
        {std::string(names::fusedDiffusionSamplerT256File), sampler(256)},
    };
}

// Writes the bundles of `models` into `folder`.
inline void writeModels(const std::filesystem::path& folder,
                        const std::map<std::string, TestModel>& models) {
    for (const auto& [name, model] : models) {
        writeTorchTestModel(folder / name, model);
    }
}

} // namespace kestrune::test::styleTTS2
