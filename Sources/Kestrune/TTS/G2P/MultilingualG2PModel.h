#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "MultilingualG2PError.h"
#include "MultilingualG2PLanguage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Turns one word of any of nine languages into phoneme characters with a
// byte-level encoder and decoder: the input is the language's prompt and the
// word as UTF-8 bytes, the output UTF-8 bytes decoded greedily. Reads
// "MultilingualG2PEncoder.mlmodelc" and "MultilingualG2PDecoder.mlmodelc"
// from Models/kokoro in the speech-synthesis cache; never downloads.
// Operations run one at a time.
class MultilingualG2PModel {
public:
    static constexpr std::int32_t padTokenId = 0;
    static constexpr std::int32_t eosTokenId = 1;
    // The id of byte b is b + byteOffset.
    static constexpr std::int32_t byteOffset = 3;
    static constexpr int maxDecodeSteps = 128;

    // The process's instance, reading below TtsCacheDirectory::ensure().
    static MultilingualG2PModel& shared();

    // An instance reading below the cache root `cacheRoot` returns, asked
    // anew at every load attempt (its error propagates).
    explicit MultilingualG2PModel(std::function<std::filesystem::path()> cacheRoot);

    MultilingualG2PModel(const MultilingualG2PModel&) = delete;
    MultilingualG2PModel& operator=(const MultilingualG2PModel&) = delete;

    // Loads both models unless both are loaded. Throws
    // MultilingualG2PError::modelLoadFailed for a missing bundle, the cache
    // root's file-system error or the model layer's load error.
    void ensureModelsAvailable();

    // The phoneme characters of `word`, each as its own string, blanks left
    // out (line breaks kept); nothing when the output is empty or not UTF-8,
    // or when loading failed while "CI" is in the environment. Throws what
    // loading throws, and MultilingualG2PError (encoderPredictionFailed,
    // decoderPredictionFailed).
    std::optional<std::vector<std::string>> phonemize(const std::string& word,
                                                      MultilingualG2PLanguage language);

private:
    void loadIfNeeded();
    std::vector<std::int64_t> decode(const ml::MLMultiArray& encoderHiddenStates,
                                     const ml::MLMultiArray& attentionMask) const;

    const AppLogger logger_;
    const std::function<std::filesystem::path()> cacheRoot_;

    std::mutex mutex_;
    std::optional<ml::MLModel> encoder_;
    std::optional<ml::MLModel> decoder_;
};

} // namespace kestrune
