#pragma once

// Small stand-ins for the offline diarizer's model set, as TorchScript test
// models (see TorchTestModelWriter.h).

#include "TorchTestModelWriter.h"

namespace kestrune::test::OfflineDiarizerTestModels {

// Frequencies in Hz of the three test speakers' tones; tone k is local
// speaker k.
inline constexpr float speakerTones[3] = {220.0f, 660.0f, 1760.0f};

// "audio" [B, 1, 160000] (B from 1 to 32) to "segments" [B, 589, 7]: each
// frame covers 271 samples, and a tone whose amplitude there exceeds about
// 0.1 makes its speaker active. The scores are logits of the seven
// powerset classes (none, each speaker alone, each pair), largest for the
// class of the active speakers.
inline TestModel segmentation() {
    return TestModel{
        R"(
def energy(self, frames: Tensor, n: Tensor, gain: Tensor, frequency: float) -> Tensor:
    phase = 2.0 * 3.141592653589793 * frequency * n / 16000.0
    c = torch.matmul(frames, torch.cos(phase)) / gain
    s = torch.matmul(frames, torch.sin(phase)) / gain
    return c * c + s * s

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio"]
    batch = audio.size(0)
    frames = audio[:, 0, 0:159619].reshape(batch, 589, 271)
    n = torch.arange(0.0, 271.0)
    window = 0.5 - 0.5 * torch.cos(2.0 * 3.141592653589793 * n / 271.0)
    frames = frames * window
    gain = torch.sum(window) / 2.0
    energies = torch.stack([self.energy(frames, n, gain, 220.0),
                            self.energy(frames, n, gain, 660.0),
                            self.energy(frames, n, gain, 1760.0)], dim=2)
    active = torch.tanh((energies - 0.01) * 200.0)
    classes = torch.tensor([[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0],
                            [1.0, 1.0, 0.0], [1.0, 0.0, 1.0], [0.0, 1.0, 1.0]])
    return {"segments": 4.0 * torch.matmul(active, (2.0 * classes - 1.0).t())}
)",
        {{"audio", TestFeatureType::float32, {1, 1, 160000}, {{1, 32}, {1, 1}, {160000, 160000}}}},
        {{"segments", TestFeatureType::float32, {1, 589, 7}}},
    };
}

// "embeddings" [n, 256] (n from 1 to 32) to "rho" [n, 128]: rho[i][j] =
// 2 · e[i][j] + e[i][128 + j].
inline TestModel pldaRho() {
    return TestModel{
        R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    e = inputs["embeddings"]
    return {"rho": 2.0 * e[:, 0:128] + e[:, 128:256]}
)",
        {{"embeddings", TestFeatureType::float32, {1, 256}, {{1, 32}, {256, 256}}}},
        {{"rho", TestFeatureType::float32, {1, 128}}},
    };
}

// "audio" [1, 1, 160000] to "fbank" [1, 10, 80]: block means, enough to load
// and run.
inline TestModel fbank() {
    return TestModel{
        R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio"][:, 0, :]
    return {"fbank": audio.reshape(1, 10, 80, 200).mean(dim=3)}
)",
        {{"audio", TestFeatureType::float32, {1, 1, 160000}}},
        {{"fbank", TestFeatureType::float32, {1, 10, 80}}},
    };
}

// "fbank" [1, 10, 80] to "embedding" [1, 256].
inline TestModel embedding() {
    return TestModel{
        R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    pooled = inputs["fbank"].mean(dim=1)
    return {"embedding": torch.cat([pooled, pooled, pooled, pooled[:, 0:16]], dim=1)}
)",
        {{"fbank", TestFeatureType::float32, {1, 10, 80}}},
        {{"embedding", TestFeatureType::float32, {1, 256}}},
    };
}

// "audio" [1, 1, 160000] to "fbank_features" [1, 589, 3]: per frame of 271
// samples, the energy of each test speaker's tone band (about 0.25 for a
// tone of amplitude 0.5).
inline TestModel toneBandFbank() {
    return TestModel{
        R"(
def energy(self, frames: Tensor, n: Tensor, gain: Tensor, frequency: float) -> Tensor:
    phase = 2.0 * 3.141592653589793 * frequency * n / 16000.0
    c = torch.matmul(frames, torch.cos(phase)) / gain
    s = torch.matmul(frames, torch.sin(phase)) / gain
    return c * c + s * s

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio"]
    frames = audio[:, 0, 0:159619].reshape(1, 589, 271)
    n = torch.arange(0.0, 271.0)
    window = 0.5 - 0.5 * torch.cos(2.0 * 3.141592653589793 * n / 271.0)
    frames = frames * window
    gain = torch.sum(window) / 2.0
    return {"fbank_features": torch.stack([self.energy(frames, n, gain, 220.0),
                                           self.energy(frames, n, gain, 660.0),
                                           self.energy(frames, n, gain, 1760.0)], dim=2)}
)",
        {{"audio", TestFeatureType::float32, {1, 1, 160000}, {}, {{1, 1, 160000}}}},
        {{"fbank_features", TestFeatureType::float32, {1, 589, 3}}},
    };
}

// "fbank_features" [1, 589, 3] and "weights" [1, 589] to "embedding"
// [1, 256]: the weighted mean of the three bands, scaled to unit length,
// with value j taken from band j % 3.
inline TestModel toneBandEmbedding() {
    return TestModel{
        R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    bands = inputs["fbank_features"][0]
    weights = inputs["weights"]
    pooled = torch.matmul(weights, bands) / (torch.sum(weights) + 1e-6)
    direction = pooled / (torch.norm(pooled) + 1e-6)
    index = torch.remainder(torch.arange(0, 256), 3)
    return {"embedding": direction[:, index]}
)",
        {{"fbank_features", TestFeatureType::float32, {1, 589, 3}},
         {"weights", TestFeatureType::float32, {1, 589}, {}, {{1, 589}}}},
        {{"embedding", TestFeatureType::float32, {1, 256}}},
    };
}

} // namespace kestrune::test::OfflineDiarizerTestModels
