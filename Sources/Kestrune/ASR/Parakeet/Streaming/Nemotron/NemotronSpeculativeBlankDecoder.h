#pragma once

#include "Kestrune/ML/MLMultiArray.h"
#include "NemotronMultilingualDecoder.h"
#include "NemotronMultilingualDecodingState.h"
#include "StreamingNemotronMultilingualAsrManager.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// Decodes a chunk of the multilingual streaming recognizer a window of K
// frames at a time. The prediction network's output does not change while
// frames stay blank, so it runs once per window and the batched joint scores
// all K projected frames against it in one call: a silent window costs two
// model calls instead of 2·K. At the first frame that is not blank the token
// is emitted, the frame is finished by the per-frame drain, and the next
// window starts on the frame after it.
//
// Tokens, timings and the detected language go into the state as they are
// found; the cursor is the caller's to commit once decode() returns.
class NemotronSpeculativeBlankDecoder {
public:
    using Statistics = StreamingNemotronMultilingualAsrManager::Statistics;
    using DecoderCursor = NemotronMultilingualDecoder::DecoderCursor;

    static constexpr std::int64_t projectionWidth = 640;
    static constexpr const char* decoderFailedMessage = "Speculative decoder failed";
    static constexpr const char* jointFailedMessage = "Speculative joint_noencproj_batched failed";

    // `statistics` receives the window counters.
    NemotronSpeculativeBlankDecoder(NemotronMultilingualDecodingState& state,
                                    Statistics& statistics);

    // Decodes the first `frames` frames of the chunk: `encoded` [1, D, T]
    // for the drain, `encoderProj` [1, T, 640] (float32 or float16) for the
    // windows. Needs the state's bare decoder and batched joint. Throws
    // ASRError(processingFailed) for a missing model output or a projection
    // that is not 640 wide, and the models' errors unchanged.
    void decode(const ml::MLMultiArray& encoded, const ml::MLMultiArray& encoderProj,
                std::int64_t frames, DecoderCursor& cursor, std::vector<std::int64_t>& newTokens);

    // The vocabulary id of the largest logit in row `row` of a batched
    // joint's logits (row on axis 1, vocabulary on axis 3). Contiguous
    // float32 rows return the first maximum; other rows are scanned from the
    // lowest finite float with `blank` as the starting answer, so ties keep
    // the lower id and NaN never wins.
    static std::int64_t rowArgMax(const ml::MLMultiArray& logits, std::int64_t row,
                                  std::int64_t blank);

private:
    struct WindowDecoder {
        ml::MLMultiArray decoderStep;
        ml::MLMultiArray h;
        ml::MLMultiArray c;
    };

    ml::MLMultiArray& windowBuffer(std::int64_t width);
    WindowDecoder runDecoder(const DecoderCursor& cursor);
    static void fillWindow(ml::MLMultiArray& window, const ml::MLMultiArray& encoderProj,
                           std::int64_t start, std::int64_t length);
    ml::MLMultiArray runJoint(const ml::MLMultiArray& window, const ml::MLMultiArray& decoderStep);

    NemotronMultilingualDecodingState& state_;
    Statistics& statistics_;
};

} // namespace kestrune
