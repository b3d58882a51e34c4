#pragma once

#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "NemotronMultilingualTokenizer.h"
#include "StreamingNemotronMultilingualAsrManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// What the multilingual recognizer's decoding reads and writes: the decode
// models with their options and reusable inputs, the transcript so far, and
// the prediction network's state between chunks. The recognizer hands it to
// NemotronMultilingualDecoder for a chunk and takes it back afterwards.
struct NemotronMultilingualDecodingState {
    using Models = StreamingNemotronMultilingualAsrManager::Models;
    using PredictionOptionsSet = StreamingNemotronMultilingualAsrManager::PredictionOptionsSet;
    using StepBuffers = StreamingNemotronMultilingualAsrManager::StepBuffers;
    using PartialCallback = StreamingNemotronMultilingualAsrManager::PartialCallback;

    // Read while decoding.
    std::int64_t blankIdx = 0;
    std::set<std::int64_t> langTagTokenIds;
    Models models;
    PredictionOptionsSet predictionOptions;
    StepBuffers stepBuffers;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    PartialCallback partialCallback;
    // Encoder frames of the stream before the current chunk.
    std::int64_t absoluteFrameBase = 0;

    // Grown as tokens are emitted.
    std::vector<std::int64_t> accumulatedTokenIds;
    std::vector<TokenTiming> accumulatedTokenTimings;
    std::optional<std::string> firstDetectedLanguage;

    // Written back when a chunk's decoding ends normally.
    std::optional<ml::MLMultiArray> hState;
    std::optional<ml::MLMultiArray> cState;
    std::int32_t lastToken = 0;
    std::uint64_t decNanos = 0;
};

} // namespace kestrune
