#pragma once

#include "G2PModelError.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Turns one English word into phoneme strings with an encoder and a decoder
// run greedily, one token per run. Reads "g2p_vocab.json",
// "G2PEncoder.mlmodelc" and "G2PDecoder.mlmodelc" from Models/kokoro in the
// speech-synthesis cache; never downloads. Operations run one at a time.
class G2PModel {
public:
    // The most tokens decoded for one word.
    static constexpr int maxDecodeSteps = 64;

    // The process's instance, reading below TtsCacheDirectory::ensure().
    static G2PModel& shared();

    // An instance reading below the cache root `cacheRoot` returns, asked
    // anew at every load attempt (its error propagates).
    explicit G2PModel(std::function<std::filesystem::path()> cacheRoot);

    G2PModel(const G2PModel&) = delete;
    G2PModel& operator=(const G2PModel&) = delete;

    // Loads the vocabulary and both models unless they are loaded. Throws
    // G2PModelError (vocabLoadFailed, modelLoadFailed), the cache root's
    // file-system error, the vocabulary's read or JSON error, or the model
    // layer's load error.
    void ensureModelsAvailable();

    // The phoneme strings of `word` as written, in output order; nothing when
    // no phoneme came out, or when loading failed while "CI" is in the
    // environment. Throws what loading throws, and G2PModelError
    // (encoderPredictionFailed, decoderPredictionFailed).
    std::optional<std::vector<std::string>> phonemize(const std::string& word);

private:
    void loadIfNeeded();
    std::vector<std::int32_t> encoderIds(const std::string& word) const;
    std::vector<std::int32_t> decode(const ml::MLMultiArray& encoderHiddenStates) const;
    std::optional<std::vector<std::string>> phonemes(const std::vector<std::int32_t>& tokens) const;

    const AppLogger logger_;
    const std::function<std::filesystem::path()> cacheRoot_;

    std::mutex mutex_;
    // Keyed by the NFC form of each one-character grapheme.
    std::optional<std::map<std::string, std::int32_t>> graphemeToId_;
    std::optional<std::map<std::int64_t, std::string>> idToPhoneme_;
    std::int32_t bosTokenId_ = 1;
    std::int32_t eosTokenId_ = 2;
    std::int32_t unkTokenId_ = 3;
    std::optional<ml::MLModel> encoder_;
    std::optional<ml::MLModel> decoder_;
};

} // namespace kestrune
