#pragma once

#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Concurrency/Channel.h"
#include "PocketTtsAudioFrame.h"
#include "PocketTtsConstantsBundle.h"
#include "PocketTtsGenerationModels.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsMimiState.h"
#include "PocketTtsSeededRNG.h"
#include "PocketTtsTextChunk.h"
#include "PocketTtsVoiceData.h"

#include <cstdint>
#include <vector>

namespace kestrune::PocketTtsSynthesizer {

// Speaks text chunks frame by frame into a stream: per chunk a freshly
// prefilled key-value cache, then flow-LM step, flow decoding and Mimi
// decoding per frame until end of speech (plus a few frames) or the chunk's
// frame budget. The Mimi state and the noise generator run on across
// chunks. One generator serves one stream, on one thread.
class StreamingGenerator {
public:
    struct Setup {
        PocketTtsConstantsBundle constants;
        PocketTtsVoiceData voiceData;
        std::vector<TextChunk> chunks;
        GenerationModels models;
        MimiState mimiState;
        // The [32] BOS embedding array.
        ml::MLMultiArray bosEmb;
        SeededRNG rng;
        float temperature = 0;
        PocketTtsLanguage language = PocketTtsLanguage::english;
    };

    explicit StreamingGenerator(Setup setup);

    // Sends every frame into `stream` and finishes it; a failure ends the
    // stream with that error after the frames already sent. Stops without
    // error, before the next step or chunk, once the reader has closed the
    // stream.
    void generate(const Channel<AudioFrame>& stream);

private:
    void generateChunk(std::int64_t chunkIndex, const Channel<AudioFrame>& stream);

    Setup setup_;
    const std::int64_t chunkCount_;
};

} // namespace kestrune::PocketTtsSynthesizer
