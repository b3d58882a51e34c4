#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kestrune {

// The fixed facts of the Cohere encoder-decoder recognizer: audio format and
// window limits, model dimensions, front-end settings, special token ids and
// the languages it can be told to transcribe.
struct CohereAsrConfig {
    static constexpr int sampleRate = 16000;
    static constexpr float maxAudioSeconds = 35.0F;
    static constexpr int maxSamples = 560000;
    static constexpr float chunkOverlapSeconds = 5.0F;
    static constexpr float chunkHopSeconds = 30.0F;
    static constexpr int vocabSize = 16384;
    static constexpr int encoderHiddenSize = 1280;
    static constexpr int decoderHiddenSize = 1024;
    static constexpr int numEncoderLayers = 48;
    static constexpr int numDecoderLayers = 8;
    static constexpr int numDecoderHeads = 8;
    static constexpr int headDim = 128;
    static constexpr int maxSeqLen = 108;
    static constexpr int numMelBins = 128;

    // Mel frames of one full window and the encoder frames it turns them into.
    static constexpr int windowMelFrames = 3500;
    static constexpr int windowEncoderFrames = 438;
    // Samples between the starts of consecutive long-audio windows.
    static constexpr int hopSamples = 480000;

    struct MelSpec {
        static constexpr int nFFT = 512;
        static constexpr int hopLength = 160;
        static constexpr int nMels = 128;
        static constexpr float fMin = 0.0F;
        static constexpr float fMax = 8000.0F;
        static constexpr float preemphasis = 0.97F;
    };

    struct SpecialTokens {
        static constexpr int unkToken = 0;
        static constexpr int noSpeechToken = 1;
        static constexpr int padToken = 2;
        static constexpr int eosToken = 3;
        static constexpr int startToken = 4;
        static constexpr int pnc = 5;
        static constexpr int startOfContext = 7;
        static constexpr int noitn = 9;
        static constexpr int notimestamp = 11;
        static constexpr int nodiarize = 13;
        static constexpr int emoUndefined = 16;
        static constexpr int wordBoundary = 13764;
    };

    enum class Language {
        english,
        french,
        german,
        spanish,
        italian,
        portuguese,
        dutch,
        polish,
        greek,
        arabic,
        japanese,
        chinese,
        vietnamese,
        korean,
    };

    static constexpr std::array allLanguages{
        Language::english,    Language::french,     Language::german,   Language::spanish,
        Language::italian,    Language::portuguese, Language::dutch,    Language::polish,
        Language::greek,      Language::arabic,     Language::japanese, Language::chinese,
        Language::vietnamese, Language::korean,
    };

    static constexpr std::size_t promptLength = 10;
    using PromptSequence = std::array<std::int32_t, promptLength>;
};

// The two-letter code ("en", "fr", ...).
std::string_view toRawValue(CohereAsrConfig::Language language);
// The language whose code is exactly `rawValue` (case-sensitive, no trimming).
std::optional<CohereAsrConfig::Language> cohereLanguageFromRawValue(std::string_view rawValue);
// "English", "French", ...
std::string_view englishName(CohereAsrConfig::Language language);
// The vocabulary id of the language's tag token.
std::int32_t tokenId(CohereAsrConfig::Language language);
// The ten tokens the decoder is fed first to select the language.
CohereAsrConfig::PromptSequence promptSequence(CohereAsrConfig::Language language);

} // namespace kestrune

template <>
struct std::hash<kestrune::CohereAsrConfig::Language> {
    std::size_t operator()(kestrune::CohereAsrConfig::Language language) const noexcept {
        return std::hash<std::string_view>{}(kestrune::toRawValue(language));
    }
};
