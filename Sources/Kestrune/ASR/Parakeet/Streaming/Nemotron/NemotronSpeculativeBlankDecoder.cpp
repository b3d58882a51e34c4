/*
 * Decodes a chunk by guessing that the coming frames are blank and checking the guess a window at
 * a time. decode() drives the loop: runDecoder() evaluates the cursor once, fillWindow() lays out
 * the projected frames, runJoint() scores them and rowArgMax() looks for the first row that is not
 * blank. A hit is handed to the per-frame decoder, which works on the same state and cursor, so
 * the next window starts from its result. The window array lives in the state and is refilled
 * before each joint call.
 */
#include "NemotronSpeculativeBlankDecoder.h"

#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkArrays.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLFixedFeatureProvider.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace kestrune {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureValue;
using ml::MLFixedFeatureProvider;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Kept at namespace scope because optionsOr() returns a reference, which must outlive the call.
const ml::MLPredictionOptions defaultOptions{};

const ml::MLPredictionOptions& optionsOr(const std::optional<ml::MLPredictionOptions>& stored) {
    return stored ? *stored : defaultOptions;
}

// One element at a byte-free element offset, widened to float.
float elementAt(const MLMultiArray& array, std::int64_t offset) {
    // Offsets count elements, so they are scaled by 2 bytes for float16 and 4 otherwise. Any type
    // but float16 is read as float32, so callers must pass one of these two.
    const std::byte* base = array.dataPointer();
    if (array.dataType() == MLMultiArrayDataType::float16) {
        std::uint16_t bits = 0;
        std::memcpy(&bits, base + offset * 2, sizeof bits);
        return ml::float16Value(bits);
    }
    float value = 0;
    std::memcpy(&value, base + offset * 4, sizeof value);
    return value;
}

} // namespace

NemotronSpeculativeBlankDecoder::NemotronSpeculativeBlankDecoder(
    NemotronMultilingualDecodingState& state, Statistics& statistics)
    : state_(state), statistics_(statistics) {}

std::int64_t NemotronSpeculativeBlankDecoder::rowArgMax(const MLMultiArray& logits,
                                                        std::int64_t row, std::int64_t blank) {
    const std::vector<std::int64_t>& shape = logits.shape();
    const std::vector<std::int64_t>& strides = logits.strides();
    // The rank is checked before axis 3 is read, since indexing past the end of the vectors is
    // undefined.
    if (shape.size() != 4) {
        throw ASRError::processingFailed(jointFailedMessage);
    }
    const std::int64_t vocabulary = shape[3];
    // Strides count elements. With contiguous logits of shape [1, 4, 1, 100] the stride of axis 1
    // is 100, so row 2 starts at element 200.
    const std::int64_t rowOffset = row * strides[1];
    const std::int64_t step = strides[3];
    // The direct scan needs adjacent float32 values. An empty vocabulary must take the other path,
    // because max_element on an empty range would give index 0 instead of blank.
    if (logits.dataType() == MLMultiArrayDataType::float32 && step == 1 && vocabulary > 0) {
        const float* values = reinterpret_cast<const float*>(logits.dataPointer()) + rowOffset;
        return std::max_element(values, values + vocabulary) - values;
    }
    float best = std::numeric_limits<float>::lowest();
    std::int64_t bestIndex = blank;
    for (std::int64_t index = 0; index < vocabulary; ++index) {
        const float value = elementAt(logits, rowOffset + index * step);
        if (value > best) {
            best = value;
            bestIndex = index;
        }
    }
    return bestIndex;
}

MLMultiArray& NemotronSpeculativeBlankDecoder::windowBuffer(std::int64_t width) {
    std::optional<MLMultiArray>& window = state_.stepBuffers.encProjBatchReusable;
    // A buffer left by an earlier call is reused while its width fits; another K allocates a new
    // one. Callers hold a reference into the state, so the buffer must not be replaced while they
    // use it.
    if (!window || window->shape().size() != 3 || window->shape()[1] != width) {
        window = MLMultiArray({1, width, projectionWidth}, MLMultiArrayDataType::float32);
    }
    return *window;
}

NemotronSpeculativeBlankDecoder::WindowDecoder
NemotronSpeculativeBlankDecoder::runDecoder(const DecoderCursor& cursor) {
    const std::optional<MLMultiArray>& tokenBuffer = state_.stepBuffers.tokenInputBuf;
    MLMultiArray token =
        tokenBuffer ? *tokenBuffer : MLMultiArray::int32Scalar({1, 1}, cursor.token);
    // A buffer taken from the state may hold another token, so the current one is written on both
    // paths.
    token.setValue(0, cursor.token);
    const std::optional<MLMultiArray>& lengthBuffer = state_.stepBuffers.tokenLenBuf;
    const MLMultiArray length = lengthBuffer ? *lengthBuffer : MLMultiArray::int32Scalar({1}, 1);
    const MLFixedFeatureProvider<4> input({{
        {"token", MLFeatureValue(token)},
        {"token_length", MLFeatureValue(length)},
        {"h_in", MLFeatureValue(cursor.h)},
        {"c_in", MLFeatureValue(cursor.c)},
    }});
    const ml::MLPredictionOptions& options = optionsOr(state_.predictionOptions.decoder);
    const MLDictionaryFeatureProvider output = state_.models.decoder->prediction(input, options);
    const std::optional<MLMultiArray> decoderOut = output.multiArray("decoder_out");
    std::optional<MLMultiArray> h = output.multiArray("h_out");
    std::optional<MLMultiArray> c = output.multiArray("c_out");
    if (!decoderOut || !h || !c) {
        throw ASRError::processingFailed(decoderFailedMessage);
    }
    // The new h and c are returned beside the cursor, not stored in it: they count only if a token
    // is emitted from this window.
    return {NemotronChunkArrays::sliceDecoderOutput(*decoderOut), std::move(*h), std::move(*c)};
}

void NemotronSpeculativeBlankDecoder::fillWindow(MLMultiArray& window,
                                                 const MLMultiArray& encoderProj,
                                                 std::int64_t start, std::int64_t length) {
    // The window is written as contiguous float32 rows, whatever the type and strides of the
    // projection; elementAt() widens float16 on the way.
    float* rows = reinterpret_cast<float*>(window.dataPointer());
    const std::int64_t rowCount = window.shape()[1];
    const std::int64_t rowStride = encoderProj.strides()[1];
    const std::int64_t columnStride = encoderProj.strides()[2];
    for (std::int64_t row = 0; row < rowCount; ++row) {
        float* destination = rows + row * projectionWidth;
        // The joint takes all K rows even when fewer frames are left. Zeroing the spare rows keeps
        // frames of an earlier window out of the reused buffer. With K = 4 and 2 frames left, rows
        // 2 and 3 are zeros.
        if (row >= length) {
            std::fill(destination, destination + projectionWidth, 0.0F);
            continue;
        }
        const std::int64_t rowOffset = (start + row) * rowStride;
        for (std::int64_t column = 0; column < projectionWidth; ++column) {
            destination[column] = elementAt(encoderProj, rowOffset + column * columnStride);
        }
    }
}

MLMultiArray NemotronSpeculativeBlankDecoder::runJoint(const MLMultiArray& window,
                                                       const MLMultiArray& decoderStep) {
    const MLFixedFeatureProvider<2> input({{
        {"encoder_proj", MLFeatureValue(window)},
        {"decoder", MLFeatureValue(decoderStep)},
    }});
    const ml::MLPredictionOptions& options =
        optionsOr(state_.predictionOptions.jointNoEncProjBatched);
    const MLDictionaryFeatureProvider output =
        state_.models.jointNoEncProjBatched->prediction(input, options);
    std::optional<MLMultiArray> logits = output.multiArray("logits");
    // decode() reads axis 1 of the result without a check of its own, so the rank is settled here.
    if (!logits || logits->shape().size() != 4) {
        throw ASRError::processingFailed(jointFailedMessage);
    }
    return std::move(*logits);
}

void NemotronSpeculativeBlankDecoder::decode(const MLMultiArray& encoded,
                                             const MLMultiArray& encoderProj, std::int64_t frames,
                                             DecoderCursor& cursor,
                                             std::vector<std::int64_t>& newTokens) {
    // At least 1, because a width of 0 would give windows of length 0 and the loop would never
    // advance.
    const std::int64_t width = std::max<std::int64_t>(1, state_.models.jointNoEncProjBatchedK);
    const std::int64_t blank = state_.blankIdx;
    MLMultiArray& window = windowBuffer(width);
    const std::vector<std::int64_t>& projectionShape = encoderProj.shape();
    // fillWindow() reads the projection through raw offsets, so its shape must cover every frame
    // first. More than `frames` rows are accepted and the surplus is ignored. The check precedes
    // the test for an empty chunk, so a malformed projection throws even then.
    if (projectionShape.size() != 3 || projectionShape[2] != projectionWidth ||
        projectionShape[1] < frames) {
        throw ASRError::processingFailed("Encoder projection must be [1, T, 640]");
    }
    if (frames < 1) {
        return;
    }
    NemotronMultilingualDecoder frameDecoder(state_);
    std::int64_t start = 0;
    // With 10 frames and K = 4, an all-blank chunk uses windows 0-3, 4-7 and 8-9. If frame 5 is
    // not blank, the second window ends there and the next one covers 6-9.
    while (start < frames) {
        const std::int64_t length = std::min(frames - start, width);
        WindowDecoder decoderStep = runDecoder(cursor);
        fillWindow(window, encoderProj, start, length);
        const MLMultiArray logits = runJoint(window, decoderStep.decoderStep);
        // Fewer rows than frames would make rowArgMax() read past the logits; rows beyond `length`
        // are padding and are never looked at.
        if (logits.shape()[1] < length) {
            throw ASRError::processingFailed(jointFailedMessage);
        }
        std::int64_t hitRow = -1;
        std::int64_t token = blank;
        // The scan stops at the first token because the rows after it were scored against a
        // decoder output that the token makes stale.
        for (std::int64_t row = 0; row < length; ++row) {
            token = rowArgMax(logits, row, blank);
            if (token != blank) {
                hitRow = row;
                break;
            }
        }
        // Counted once the scan is complete, and followed by exactly one of the two outcome
        // counters, so the total stays their sum.
        statistics_.specWindowsTotal += 1;
        if (hitRow < 0) {
            statistics_.specWindowsAllBlank += 1;
            // The cursor is left alone and this window's h and c are dropped: blanks do not
            // advance the prediction network.
            start += length;
            continue;
        }
        statistics_.specWindowsHitNonBlank += 1;
        const std::int64_t frame = start + hitRow;
        // The states belong to the decoder run that predicted this token, and can be moved because
        // the next window runs the decoder again.
        frameDecoder.emitToken(token, frame, std::move(decoderStep.h), std::move(decoderStep.c),
                               cursor, newTokens);
        const MLMultiArray encoderStep =
            NemotronMultilingualDecoder::extractEncoderStep(encoded, frame);
        std::optional<MLMultiArray> projectionStep;
        // The projected frame is extracted only when the fused model that takes it is loaded;
        // otherwise the drain gets an empty optional.
        if (state_.models.decoderJointNoEncProj) {
            projectionStep = NemotronChunkArrays::extractEncoderProjStep(encoderProj, frame);
        }
        frameDecoder.drainFrame(frame, encoderStep, projectionStep, cursor, newTokens);
        // Rows already scored after the hit are discarded and scored again. Moving at least one
        // frame on guarantees that the loop ends.
        start = frame + 1;
    }
}

} // namespace kestrune
