#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "SortformerConfig.h"
#include "SortformerStreamingState.h"
#include "StreamingUpdateResult.h"

#include <span>
#include <vector>

namespace kestrune {

// Reads one Sortformer model step and updates the streaming state: splits
// the chunk's probabilities into confirmed (core) and tentative (right
// context) frames, pushes the core into the FIFO, moves the oldest FIFO
// frames into the speaker cache when the FIFO overflows (keeping a running
// mean of the silent ones), and compresses the cache back to spkcacheLen
// frames by keeping each speaker's most telling frames plus silence slots.
class SortformerStateUpdater {
public:
    explicit SortformerStateUpdater(SortformerConfig config);

    const SortformerConfig& config() const { return config_; }

    // `chunk`: the chunk's embeddings (left context, core, right context),
    // preEncoderDims values per frame. `preds`: the model's probabilities for
    // the cache frames, the FIFO frames and the chunk's frames, numSpeakers
    // per frame. Throws SortformerError when either is too short (the state
    // keeps everything but its refreshed FIFO predictions) or when the
    // configuration's cache cannot be told apart from empty top-k slots (the
    // state is left unchanged).
    StreamingUpdateResult streamingUpdate(SortformerStreamingState& state,
                                          std::span<const float> chunk,
                                          std::span<const float> preds, int leftContext,
                                          int rightContext) const;

    // 1 / (1 + e^-x) of every value, in order.
    static std::vector<float> applySigmoid(std::span<const float> values);

    struct TopK {
        std::vector<int> indices;
        std::vector<bool> isDisabled;
    };

    // The compression's steps, open to tests. Scores are frame-major, one
    // per speaker and frame.
    std::vector<float> getLogPredScores(std::span<const float> preds, int frameCount) const;
    void disableLowScores(std::span<const float> preds, std::vector<float>& scores, int frameCount,
                          int minPosScores) const;
    TopK getTopKIndices(std::span<const float> scores, int frameCount, int k) const;
    void boostTopKScores(std::vector<float>& scores, int frameCount, int k,
                         float scaleFactor) const;
    // Replaces an overflowing cache by its selection of spkcacheLen frames.
    void compressSpkcache(SortformerStreamingState& state) const;

private:
    void updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embs,
                              std::span<const float> preds, int frameCount) const;
    // Refuses a state whose next compression would number a real candidate
    // at or past maxIndex.
    void checkSelectionRange(int cacheFrames) const;

    AppLogger logger_;
    SortformerConfig config_;
};

} // namespace kestrune
