#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The geometry and language prompts of one multilingual Nemotron
// cache-aware streaming model set, as its model folder describes it in
// "metadata.json": the thirteen values of the English NemotronStreamingConfig
// plus the prompt slots, the default prompt, the language-code dictionary and
// the vocabulary ids that are language tags.
struct NemotronMultilingualStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    std::int64_t chunkMelFrames = 112;
    std::int64_t chunkMs = 1120;
    std::int64_t preEncodeCache = 9;
    std::int64_t totalMelFrames = 121;
    std::int64_t vocabSize = 13087;
    std::int64_t blankIdx = 13087;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 56, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};
    std::int64_t numPrompts = 128;
    std::int64_t defaultPromptId = 101;
    std::map<std::string, std::int64_t, std::less<>> promptDictionary{{"auto", 101}};
    std::set<std::int64_t> langTagTokenIds;

    // The built-in 1120 ms geometry with the "auto" prompt only.
    NemotronMultilingualStreamingConfig() = default;

    // Reads a "metadata.json". A key that is missing or whose value is not
    // exactly an integer takes its fallback: "chunk_ms" falls back to
    // chunkMelFrames × 10, "total_mel_frames" to chunkMelFrames + 9 and
    // "blank_idx" to the integer under "vocab_size"; the shapes, the prompt
    // dictionary and the tag ids are taken whole or not at all. A read
    // failure is passed on as the file-system error, malformed JSON as the
    // parser's error; a top level that is not an object throws
    // ASRError(processingFailed) "Invalid multilingual metadata.json
    // format". So does a file whose derived fallbacks do not fit 64 bits or
    // whose blank or prompt ids do not fit 32 bits, which no real model has
    // and the recognizer could not use.
    static NemotronMultilingualStreamingConfig fromFile(const std::filesystem::path& url);

    // 16 kHz samples in one chunk (one mel frame is 160 samples). Throws
    // std::overflow_error when the product does not fit 64 bits.
    std::int64_t chunkSamples() const;

    // The prompt id of a language code, never failing: the code itself,
    // then with "_" as "-", then language-REGION case-mapped (en_us and
    // EN-us try en-US), then the language alone in lower case; the default
    // prompt id when nothing matches or no code is given.
    std::int64_t promptId(std::optional<std::string_view> language) const;

    // Throws ASRError(processingFailed) when blankIdx, defaultPromptId or a
    // value of promptDictionary does not fit a signed 32-bit integer, the
    // width of the recognizer's token and prompt inputs.
    void requireThirtyTwoBitIds() const;

    bool operator==(const NemotronMultilingualStreamingConfig&) const = default;
};

} // namespace kestrune
