/*
 * Turns per-token model outputs into per-frame ones and mixes two style vectors. Durations rounded
 * from logits become a matrix of zeros and ones, and multiplying features by it repeats each
 * token's column for as many frames as the token lasts. The transposition and the one-frame shift
 * then fit features to the layout a later stage takes. The functions keep no state between calls
 * and return new buffers, and those that take a flat matrix compare its element count with the
 * given shape before they index it.
 */
#include "StyleTTS2GlueOps.h"

#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/Math/BlasLibrary.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace kestrune::StyleTTS2GlueOps {

namespace {

// sgemm takes its dimensions as int, so larger extents are refused before the narrowing casts.
constexpr std::int64_t maxBlasDimension = std::numeric_limits<std::int32_t>::max();

std::string matrixShapeText(std::int64_t rows, std::int64_t cols) {
    return "[" + std::to_string(rows) + ", " + std::to_string(cols) + "]";
}

// The number of elements of [rows, cols], or nothing for a negative extent
// or a product beyond what a vector can hold.
std::optional<std::size_t> matrixElementCount(std::int64_t rows, std::int64_t cols) {
    if (rows < 0 || cols < 0) {
        return std::nullopt;
    }
    // Dividing by the element size keeps the byte count representable as well, and comparing rows
    // with limit / cols avoids a product that could wrap. Zero columns skip the division and give
    // a count of 0.
    const auto limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / sizeof(float);
    if (cols != 0 && static_cast<std::uint64_t>(rows) > limit / static_cast<std::uint64_t>(cols)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

void requireMatrixCount(const char* stage, std::size_t count, std::int64_t rows,
                        std::int64_t cols) {
    const std::optional<std::size_t> expected = matrixElementCount(rows, cols);
    // A shape whose count cannot be represented fails in the same way as a mismatch; [2, 3] passes
    // with exactly 6 elements.
    if (!expected || *expected != count) {
        throw StyleTTS2Error::invalidTensorShape(stage, matrixShapeText(rows, cols),
                                                 std::to_string(count) + " elements");
    }
}

// `count` zeros; invalidTensorShape when the memory cannot be had.
std::vector<float> zeroMatrix(std::size_t count, const char* stage, std::int64_t rows,
                              std::int64_t cols) {
    // Both exceptions that a vector raises for an excessive size are caught with empty handlers,
    // so that control falls through to the shape error below.
    try {
        return std::vector<float>(count, 0.0F);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    throw StyleTTS2Error::invalidTensorShape(stage, "a matrix that fits in memory",
                                             matrixShapeText(rows, cols));
}

float logisticSigmoid(float x) {
    // For a strongly negative x the exponential overflows to infinity and the quotient becomes 0;
    // a NaN passes through to the sum.
    return 1.0F / (std::exp(-x) + 1.0F);
}

} // namespace

std::vector<std::int64_t> roundDurations(const ml::MLMultiArray& logits) {
    const std::vector<std::int64_t>& shape = logits.shape();
    if (shape.size() != 3) {
        throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]",
                                                 ShapeText::bracketed(shape));
    }
    // An empty batch holds no values to read, so it yields no durations; otherwise only the first
    // batch entry is read.
    const std::int64_t tokens = shape[0] == 0 ? 0 : shape[1];
    const std::int64_t classes = shape[2];
    std::vector<std::int64_t> durations;
    durations.reserve(static_cast<std::size_t>(tokens));
    for (std::int64_t token = 0; token < tokens; ++token) {
        // Each sigmoid adds between 0 and 1, so the class count bounds the duration: sigmoids of
        // 0.9, 0.8 and 0.7 sum to 2.4 and give 2 frames.
        float sum = 0.0F;
        for (std::int64_t index = 0; index < classes; ++index) {
            sum += logisticSigmoid(static_cast<float>(logits.value(token * classes + index)));
        }
        const float rounded = std::round(sum);
        // NaN is tested before the cast, since converting it to an integer is undefined. The floor
        // of 1 keeps every token present in the alignment.
        durations.push_back(
            std::isnan(rounded) || rounded < 1.0F ? 1 : static_cast<std::int64_t>(rounded));
    }
    return durations;
}

Alignment buildAlignmentMatrix(std::span<const std::int64_t> durations) {
    std::int64_t totalFrames = 0;
    for (const std::int64_t duration : durations) {
        // Comparing with the headroom left finds an overflow of the total before the addition,
        // which would be undefined for signed integers.
        if (duration < 0 || duration > std::numeric_limits<std::int64_t>::max() - totalFrames) {
            throw StyleTTS2Error::invalidTensorShape("alignment", "durations of at least 0",
                                                     std::to_string(duration));
        }
        totalFrames += duration;
    }
    const auto tokens = static_cast<std::int64_t>(durations.size());
    const std::optional<std::size_t> count = matrixElementCount(tokens, totalFrames);
    if (!count) {
        throw StyleTTS2Error::invalidTensorShape("alignment", "a matrix that fits in memory",
                                                 matrixShapeText(tokens, totalFrames));
    }
    Alignment alignment{zeroMatrix(*count, "alignment", tokens, totalFrames), totalFrames};
    // The runs follow one another without gaps, so each column holds a single 1. Durations 2, 1
    // and 3 give 6 frames: row 0 is set at columns 0 and 1, row 1 at column 2, row 2 at columns 3
    // to 5.
    std::int64_t start = 0;
    for (std::int64_t token = 0; token < tokens; ++token) {
        const std::int64_t duration = durations[static_cast<std::size_t>(token)];
        float* row = alignment.matrix.data() + token * totalFrames;
        std::fill(row + start, row + start + duration, 1.0F);
        start += duration;
    }
    return alignment;
}

std::vector<float> matmulAligned(std::span<const float> features, std::int64_t channels,
                                 std::int64_t realN, std::span<const float> alignment,
                                 std::int64_t totalFrames) {
    requireMatrixCount("aligned_features", features.size(), channels, realN);
    requireMatrixCount("alignment", alignment.size(), realN, totalFrames);
    if (channels > maxBlasDimension || realN > maxBlasDimension || totalFrames > maxBlasDimension) {
        throw StyleTTS2Error::invalidTensorShape(
            "aligned_features", "dimensions of at most " + std::to_string(maxBlasDimension),
            "[" + std::to_string(channels) + ", " + std::to_string(realN) + ", " +
                std::to_string(totalFrames) + "]");
    }
    const std::optional<std::size_t> count = matrixElementCount(channels, totalFrames);
    if (!count) {
        throw StyleTTS2Error::invalidTensorShape("aligned_features",
                                                 "a product that fits in memory",
                                                 matrixShapeText(channels, totalFrames));
    }
    std::vector<float> product = zeroMatrix(*count, "aligned_features", channels, totalFrames);
    // With an inner dimension of 0 each sum is empty, so the zeros already stored are the result.
    // Returning here also keeps zero leading dimensions away from BLAS.
    if (product.empty() || realN == 0) {
        return product;
    }
    const auto m = static_cast<int>(channels);
    const auto n = static_cast<int>(totalFrames);
    const auto k = static_cast<int>(realN);
    // In row-major storage the leading dimensions are the column counts: realN for the features,
    // totalFrames for the alignment and the product. With one 1 in each alignment column, column t
    // of the product is a copy of the feature column of the token that owns frame t.
    BlasLibrary::shared().sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0F,
                                features.data(), k, alignment.data(), n, 0.0F, product.data(), n);
    return product;
}

std::vector<float> transposeLast2D(std::span<const float> x, std::int64_t rows, std::int64_t cols) {
    requireMatrixCount("transpose", x.size(), rows, cols);
    std::vector<float> transposed(x.size());
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t col = 0; col < cols; ++col) {
            // In a [2, 3] input the element at row 1, column 0 moves from index 3 to index 1.
            transposed[static_cast<std::size_t>(col * rows + row)] =
                x[static_cast<std::size_t>(row * cols + col)];
        }
    }
    return transposed;
}

std::vector<float> hifiganShift(std::span<const float> x, std::int64_t channels,
                                std::int64_t frames) {
    requireMatrixCount("hifigan_shift", x.size(), channels, frames);
    // Without a frame the write to target[0] would fall outside the channel. Zero channels are
    // accepted and give an empty result.
    if (channels > 0 && frames < 1) {
        throw StyleTTS2Error::invalidTensorShape("hifigan_shift", "at least 1 frame",
                                                 matrixShapeText(channels, frames));
    }
    std::vector<float> shifted(x.size());
    for (std::int64_t channel = 0; channel < channels; ++channel) {
        const float* source = x.data() + channel * frames;
        float* target = shifted.data() + channel * frames;
        // Frames a, b, c become a, a, b. With a single frame the copy below moves nothing and the
        // channel stays as it was.
        target[0] = source[0];
        std::copy(source, source + frames - 1, target + 1);
    }
    return shifted;
}

BlendedStyle blendStyle(std::span<const float> sPred256, std::span<const float> refS256,
                        float alpha, float beta) {
    const auto styleDim = static_cast<std::size_t>(StyleTTS2Constants::styleDim);
    const auto split = static_cast<std::size_t>(StyleTTS2Constants::refSplit);
    // The loops below index both spans up to styleDim without further tests, so both lengths must
    // be right first.
    for (const std::span<const float> style : {sPred256, refS256}) {
        if (style.size() != styleDim) {
            throw StyleTTS2Error::invalidTensorShape("style_blend", std::to_string(styleDim),
                                                     std::to_string(style.size()));
        }
    }
    BlendedStyle blended{std::vector<float>(split), std::vector<float>(styleDim - split)};
    // With alpha 0.3, a predicted 2 and a reference 1 give 0.3 × 2 + 0.7 × 1 = 1.3. Weights
    // outside 0 to 1 are not clamped and extrapolate.
    for (std::size_t index = 0; index < split; ++index) {
        blended.ref128[index] = alpha * sPred256[index] + (1.0F - alpha) * refS256[index];
    }
    for (std::size_t index = split; index < styleDim; ++index) {
        blended.s128[index - split] = beta * sPred256[index] + (1.0F - beta) * refS256[index];
    }
    return blended;
}

} // namespace kestrune::StyleTTS2GlueOps
