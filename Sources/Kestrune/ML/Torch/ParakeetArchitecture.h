#pragma once

// LibTorch comes first: its headers must see no macros defined by others.
#include <torch/script.h>

#include <filesystem>
#include <string>

namespace kestrune::ml::torch_module {

// The log-mel front end a checkpoint's processor configuration describes.
struct ParakeetFeatureShape {
    int sampleRate = 16000;
    int melBins = 128;
    int fftSize = 512;
    int hopLength = 160;
    int windowLength = 400;
    double preemphasis = 0.97;
};

// The FastConformer encoder a checkpoint's encoder configuration describes.
struct ParakeetEncoderShape {
    int hiddenSize = 1024;
    int layers = 24;
    int heads = 8;
    int intermediateSize = 4096;
    int convolutionKernel = 9;
    int subsamplingChannels = 256;
    int subsamplingKernel = 3;
    int subsamplingStride = 2;
    // Stride-2 stages: log2 of the subsampling factor.
    int subsamplingStages = 3;
    int melBins = 128;
    bool scaleInput = false;
    bool attentionBias = false;
    bool convolutionBias = false;
    // "silu" or "relu".
    std::string activation = "silu";
    std::string subsamplingActivation = "relu";

    int headSize() const { return hiddenSize / heads; }
    // The mel axis after the subsampling's stages.
    int subsampledMelBins() const;
};

// The transducer's prediction and joint networks.
struct ParakeetTransducerShape {
    // Tokens including the blank, which is the last.
    int vocabularySize = 8193;
    int durations = 5;
    int decoderHiddenSize = 640;
    int decoderLayers = 2;
    std::string jointActivation = "relu";
};

// Reads a config.json (and the processor's configuration beside it) of the
// model-definition library. Throws std::runtime_error naming the field that
// is missing or out of range.
ParakeetEncoderShape readEncoderShape(const std::filesystem::path& config);
ParakeetFeatureShape readFeatureShape(const std::filesystem::path& processorConfig);
ParakeetTransducerShape readTransducerShape(const std::filesystem::path& config);
// The CTC head's vocabulary, blank included.
int readCtcVocabularySize(const std::filesystem::path& config);

// The TorchScript sources of the model folders. Each module's forward takes
// and returns Dict[str, Tensor].
std::string preprocessorSource(const ParakeetFeatureShape& features, const std::string& audioName,
                               const std::string& melName);
// The encoder's own methods: `encode(mel, length)` returns the frames
// [1, T, hidden] and their valid count [1] (int64); a module's forward calls
// it.
std::string encoderMethodsSource(const ParakeetEncoderShape& encoder);
// The transducer's encoder: "mel", "mel_length" in; "encoder", "encoder_length" out.
std::string transducerEncoderForwardSource();
// The CTC model's encoder with its head: "melspectrogram_features",
// "mel_length" in; "ctc_head_raw_output" [1, T, vocabulary] out, T the
// frames of the whole input (those past "encoder_length" are zero).
std::string ctcEncoderForwardSource(const ParakeetEncoderShape& encoder);
std::string decoderSource(const ParakeetTransducerShape& transducer);
std::string jointSource(const ParakeetEncoderShape& encoder,
                        const ParakeetTransducerShape& transducer, int topK);

} // namespace kestrune::ml::torch_module
