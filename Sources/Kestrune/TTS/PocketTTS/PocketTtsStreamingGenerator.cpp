/*
 * Turns prepared text chunks into audio frames on a channel, one chunk after another. generate()
 * runs the chunks and ends the stream; generateChunk() normalises and tokenises the text, prefills
 * a cache and loops over the models. In that loop a latent is both decoded into samples and fed
 * back as the next step's input. The Mimi state and the random generator in setup_ carry over from
 * frame to frame, so the chunks must run in order.
 */
#include "PocketTtsStreamingGenerator.h"

#include "PocketTtsConstants.h"
#include "PocketTtsDecoding.h"
#include "PocketTtsKVCache.h"
#include "PocketTtsSynthesisInputs.h"
#include "PocketTtsSynthesizerLogger.h"
#include "PocketTtsTextNormalization.h"

#include <exception>
#include <optional>
#include <string>

namespace kestrune::PocketTtsSynthesizer {

// The count is read from setup_, not from the moved parameter, which relies on setup_ being
// declared before chunkCount_.
StreamingGenerator::StreamingGenerator(Setup setup)
    : setup_(std::move(setup)), chunkCount_(static_cast<std::int64_t>(setup_.chunks.size())) {}

void StreamingGenerator::generate(const Channel<AudioFrame>& stream) {
    try {
        for (std::int64_t chunkIndex = 0; chunkIndex < chunkCount_; ++chunkIndex) {
            generateChunk(chunkIndex, stream);
            if (stream.hasEnded()) {
                break;
            }
        }
        stream.finish();
    } catch (...) {
        // Exceptions reach the reader through the stream instead of leaving this function.
        stream.fail(std::current_exception());
    }
}

void StreamingGenerator::generateChunk(std::int64_t chunkIndex, const Channel<AudioFrame>& stream) {
    const TextChunk& chunk = setup_.chunks[static_cast<std::size_t>(chunkIndex)];
    const GenerationModels& models = setup_.models;
    const NormalizedText normalized =
        normalizeText(chunk.text, chunk.isMidSentence, setup_.language);
    logger().info("Stream chunk " + std::to_string(chunkIndex + 1) + "/" +
                  std::to_string(chunkCount_) + ": '" + normalized.text + "'");
    const std::vector<std::int64_t> tokenIds = setup_.constants.tokenizer.encode(normalized.text);
    const std::vector<std::vector<float>> embeddings = embedTokens(tokenIds, setup_.constants);
    KVCacheState cache =
        prefillKVCache(setup_.voiceData, embeddings, setup_.constants.bosBeforeVoice,
                       models.condModel, models.condLayerKeys, models.condPrefillModel,
                       models.condPrefillLayerKeys, models.useCondPrefill);

    const std::int64_t maxFrames = estimateMaxFrames(chunk.text);
    const std::int64_t limit =
        normalized.framesAfterEos + PocketTtsConstants::extraFramesAfterDetection;
    // The first step has no earlier latent to continue from; the layer keys decide whether the BOS
    // embedding or a NaN sequence marks the start.
    ml::MLMultiArray sequence = models.flowlmLayerKeys.vCacheKeys
                                    ? createSequenceFromLatent(setup_.constants.bosEmbedding)
                                    : createNaNSequence();
    std::optional<std::int64_t> eosStep;
    for (std::int64_t step = 0; step < maxFrames; ++step) {
        if (stream.hasEnded()) {
            return;
        }
        const FlowLMStepResult result =
            runFlowLMStep(sequence, setup_.bosEmb, cache, models.stepModel, models.flowlmLayerKeys);
        // The first crossing is kept, so later high logits do not prolong the tail.
        if (result.eosLogit > PocketTtsConstants::eosThreshold && !eosStep) {
            eosStep = step;
            logger().info("Stream chunk " + std::to_string(chunkIndex + 1) + " EOS at step " +
                          std::to_string(step));
        }
        // With EOS at step 40 and a limit of 5, frames 40 to 44 are still sent and step 45 returns
        // before decoding.
        if (eosStep && step >= *eosStep + limit) {
            return;
        }
        const std::vector<float> latent =
            flowDecode(result.transformerOut, setup_.temperature, models.flowModel, setup_.rng);
        std::vector<float> samples =
            runMimiDecoder(latent, setup_.mimiState, models.mimiModel, models.mimiKeys);
        AudioFrame frame;
        frame.samples = std::move(samples);
        frame.frameIndex = step;
        frame.chunkIndex = chunkIndex;
        frame.chunkCount = chunkCount_;
        stream.send(std::move(frame));
        sequence = createSequenceFromLatent(latent);
    }
}

} // namespace kestrune::PocketTtsSynthesizer
