#pragma once

// Small stand-ins for the online diarizer's two models, as TorchScript test
// models (see TorchTestModelWriter.h). Both hear two tones: 220 Hz is one
// speaker, 880 Hz the other. Frames are 991 samples every 270, 589 per
// 160,000-sample window, as the real segmentation model's.

#include "TorchTestModelWriter.h"

#include <string>

namespace kestrune::test::OnlineDiarizerTestModels {

inline constexpr float toneA = 220.0f;
inline constexpr float toneB = 880.0f;

// The per-frame amplitude of both tones, by sine and cosine projection
// over a Hann window: "amplitudes(frames)" with frames [rows, 589, 991]
// gives [rows, 589, 2].
inline const char* amplitudeSource() {
    return R"(
def amplitude(self, frames: Tensor, n: Tensor, window: Tensor, frequency: float) -> Tensor:
    phase = 2.0 * 3.141592653589793 * frequency * n / 16000.0
    gain = torch.sum(window) / 2.0
    c = torch.matmul(frames * window, torch.cos(phase)) / gain
    s = torch.matmul(frames * window, torch.sin(phase)) / gain
    return torch.sqrt(c * c + s * s)

def amplitudes(self, frames: Tensor) -> Tensor:
    n = torch.arange(0.0, 991.0)
    window = 0.5 - 0.5 * torch.cos(2.0 * 3.141592653589793 * n / 991.0)
    return torch.stack([self.amplitude(frames, n, window, 220.0),
                        self.amplitude(frames, n, window, 880.0)], dim=2)
)";
}

// "audio" [1, 1, 160000] to "segments" [1, 589, 7]: class 0 in silence, 1
// with only 220 Hz, 2 with only 880 Hz, 4 with both (a tone counts above an
// amplitude of 0.05).
inline TestModel segmentation() {
    return TestModel{
        std::string(amplitudeSource()) + R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio"]
    frames = audio[:, 0, :].unfold(1, 991, 270)
    present = torch.tanh((self.amplitudes(frames) - 0.05) * 100.0)
    a = present[:, :, 0]
    b = present[:, :, 1]
    scores = torch.stack([-a - b, a - b, b - a, -a - b - 1.0, a + b, a - b - 1.0, b - a - 1.0],
                         dim=2)
    return {"segments": scores}
)",
        {{"audio", TestFeatureType::float32, {1, 1, 160000}}},
        {{"segments", TestFeatureType::float32, {1, 589, 7}}},
    };
}

// "waveform" [3, 160000] and "mask" [3, 589] to "embedding" [3, 256]: per
// row, the mask-weighted mean amplitude of each tone times ten along a
// fixed direction per tone (the first 128 values for 220 Hz, the last 128
// for 880 Hz, each of unit length).
inline TestModel embedding() {
    return TestModel{
        std::string(amplitudeSource()) + R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames = inputs["waveform"].unfold(1, 991, 270)
    mask = inputs["mask"]
    amplitudes = self.amplitudes(frames)
    weight = torch.sum(mask, dim=1, keepdim=True) + 1e-6
    tones = torch.sum(amplitudes * mask.unsqueeze(2), dim=1) / weight
    half = torch.ones(128) / 11.313708498984761
    zero = torch.zeros(128)
    directions = torch.stack([torch.cat([half, zero]), torch.cat([zero, half])], dim=0)
    return {"embedding": 10.0 * torch.matmul(tones, directions)}
)",
        {{"waveform", TestFeatureType::float32, {3, 160000}},
         {"mask", TestFeatureType::float32, {3, 589}}},
        {{"embedding", TestFeatureType::float32, {3, 256}}},
    };
}

} // namespace kestrune::test::OnlineDiarizerTestModels
