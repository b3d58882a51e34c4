#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dantrel::test {

// Shape and weights of a generated Whisper model. The defaults give a file of
// about 4 MB, written in a few tens of milliseconds, that whisper.cpp loads
// as quickly: one encoder and one decoder layer of width 32, a full
// 30-second audio window and a text context of 32 tokens (so one window
// decodes to at most 12 tokens).
//
// What whisper.cpp needs of these values:
// - audioState and textState are equal and divisible by their head counts;
// - vocabularySize is 51864 (English only), 51865 (99 languages) or 51866
//   (100 languages, as large-v3); whisper.cpp places its special, language
//   and timestamp tokens from it;
// - textContext is at least 10, since a decode runs textContext / 2 - 4 steps;
// - two text layers mark a first-release distilled model, for which
//   whisper.cpp always turns timestamps off;
// - melBands is the number of mel filters written, normally 80.
struct GgmlWhisperModelConfig {
    std::int32_t vocabularySize = 51865;
    std::int32_t audioContext = 1500;
    std::int32_t audioState = 32;
    std::int32_t audioHeads = 2;
    std::int32_t audioLayers = 1;
    std::int32_t textContext = 32;
    std::int32_t textState = 32;
    std::int32_t textHeads = 2;
    std::int32_t textLayers = 1;
    std::int32_t melBands = 80;
    // Seeds the random weights: the same seed writes the same file.
    std::uint32_t seed = 20240611;
    // When set, the decoder is steered so that every window decodes to one
    // segment holding just this token text (kept as written, so a leading
    // space stays), from fixedTranscriptStart to the end of the window.
    // With timestamps off the window decodes to just this text too. Either
    // way whisper.cpp is sure of its first, greedy pass: decodes are
    // repeatable and take one pass, with or without an initial prompt.
    // Everything else stays random.
    //
    // When absent, all weights are random. whisper.cpp then finds every pass
    // unsure and retries at five higher temperatures, sampling: the text is
    // meaningless, a decode takes about six times as long, and repeated
    // decodes may differ, since the sampling generator lives on in the context.
    std::optional<std::string> fixedTranscript = " hello";

    bool operator==(const GgmlWhisperModelConfig&) const = default;
};

// Writes a Whisper model in whisper.cpp's ggml file format (magic, hyper-
// parameters, mel filter bank, vocabulary, then every tensor the loader
// expects) with random weights, scaled like a freshly initialised network so
// inference stays numerically tame. Weight matrices and convolutions are
// 16-bit floats, the rest 32-bit: whisper.cpp loads an all-32-bit model but
// aborts the process when it runs one, since its CPU convolution takes 16-bit
// kernels only.
//
// The vocabulary holds the text tokens only; whisper.cpp names the special,
// language and timestamp tokens itself. Token 220 is a single space, which
// whisper.cpp looks up when it suppresses blanks; every other text token is a
// lower-case ASCII word spelt from its id, or the fixed transcript.
class GgmlWhisperModelWriter {
public:
    explicit GgmlWhisperModelWriter(GgmlWhisperModelConfig config = {});

    // Writes the model file, replacing any file at the path. Throws
    // std::runtime_error when the file cannot be written.
    void write(const std::filesystem::path& path) const;

    const GgmlWhisperModelConfig& config() const noexcept { return config_; }

    // Where the segment of a fixed transcript starts, in seconds.
    static constexpr double fixedTranscriptStart = 0.5;

private:
    GgmlWhisperModelConfig config_;
};

} // namespace dantrel::test
