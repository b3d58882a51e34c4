#pragma once

// A small stand-in for an LS-EEND model, as a TorchScript test model (see
// TorchTestModelWriter.h). It hears two tones: slot 0 speaks when the low
// mel bands (around 300 Hz) carry more energy than the high ones (around
// 2 kHz) and more than the running mean, slot 1 the other way round; slots
// 2 and 3 never speak. Each output frame looks at its ten feature frames
// (the first eight, as the right context stops two short), and the
// probabilities come out delayed by convDelay frames through cnn_window, so
// dropping the warm-up frames lines the output up with the audio.
// enc_scale counts the steps the state has seen; the other state tensors
// pass through unchanged.

#include "TorchTestModelWriter.h"

#include <string>

namespace kestrune::test::LSEENDTestModels {

inline constexpr float lowTone = 300.0f;
inline constexpr float highTone = 2000.0f;

// The creator configuration in snake case: 10 frames of 0.1 s per step,
// 10 feature frames per output frame, 7 frames of context, 23 mels,
// convDelay 3, 4 speakers, 16 kHz, hop 160, window 400.
inline std::string config(int convDelay = 3) {
    return R"({"conv_delay": )" + std::to_string(convDelay) +
           R"(, "chunk_size": 10, "frame_duration_seconds": 0.1, "max_speakers": 4,
               "sample_rate": 16000, "max_nspks": 4, "hop_length": 160, "win_length": 400,
               "n_mels": 23, "context_size": 7, "subsampling": 10,
               "n_units": 8, "n_heads": 2, "enc_n_layers": 1, "dec_n_layers": 1,
               "conv_kernel_size": 3})";
}

// With another convDelay only the warm-up and the cnn_window size change:
// the output stays three frames late.
inline TestModel model(std::map<std::string, std::string> metadata = {{"config", config()}},
                       int convDelay = 3) {
    const std::vector<TestFeature> state{
        {"enc_kv", TestFeatureType::float32, {1, 1, 2, 4, 4}},
        {"enc_scale", TestFeatureType::float32, {1, 1}},
        {"enc_conv_cache", TestFeatureType::float32, {1, 1, 3, 8}},
        {"cnn_window", TestFeatureType::float32, {1, 8, 2 * convDelay}},
        {"dec_kv", TestFeatureType::float32, {1, 4, 2, 4, 4}},
        {"dec_scale", TestFeatureType::float32, {1, 1}},
    };
    std::vector<TestFeature> inputs{{"features", TestFeatureType::float32, {1, 105, 23}},
                                    {"valid_mask", TestFeatureType::float32, {10}}};
    std::vector<TestFeature> outputs{{"probs", TestFeatureType::float32, {1, 10, 4}}};
    for (const TestFeature& feature : state) {
        inputs.push_back(feature);
        outputs.push_back({feature.name + "_new", feature.dataType, feature.shape});
    }
    return TestModel{
        R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    features = torch.cat([inputs["features"][0], torch.zeros(2, 23)], dim=0)[7:107]
    frames = features.reshape(10, 10, 23)[:, 0:8, :]
    mean = torch.mean(frames, dim=1)
    low = torch.max(mean[:, 0:5], dim=1)[0]
    high = torch.max(mean[:, 10:16], dim=1)[0]
    a = torch.sigmoid(4.0 * (low - high)) * torch.sigmoid(4.0 * low)
    b = torch.sigmoid(4.0 * (high - low)) * torch.sigmoid(4.0 * high)
    current = torch.stack([a, b], dim=1)
    window = inputs["cnn_window"]
    previous = window[0, 0:2, 0:3].transpose(0, 1)
    delayed = torch.cat([previous, current], dim=0)[0:10]
    probs = torch.cat([delayed, torch.zeros(10, 2)], dim=1).unsqueeze(0)
    new_window = window.clone()
    new_window[0, 0:2, 0:3] = current[7:10].transpose(0, 1)
    return {"probs": probs,
            "enc_kv_new": inputs["enc_kv"].clone(),
            "enc_scale_new": inputs["enc_scale"] + 1.0,
            "enc_conv_cache_new": inputs["enc_conv_cache"].clone(),
            "cnn_window_new": new_window,
            "dec_kv_new": inputs["dec_kv"].clone(),
            "dec_scale_new": inputs["dec_scale"].clone()}
)",
        inputs,
        outputs,
        std::move(metadata),
    };
}

} // namespace kestrune::test::LSEENDTestModels
