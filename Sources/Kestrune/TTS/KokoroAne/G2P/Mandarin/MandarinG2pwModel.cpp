/*
 * Picks the reading of polyphonic characters from their context, with one model run per target.
 * disambiguate() encodes the text once, asks the catalog for each target's candidates, gets scores
 * from runOne() and turns the best candidate back into a label. Inside runOne(), makeInt32Array()
 * packs the inputs and flatten() unpacks the scores, whose flat index is the candidate number. A
 * target that cannot be decided is left out of the result, while a missing output or a wrong
 * element count throws and gives up the whole call.
 */
#include "MandarinG2pwModel.h"

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/ShapeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune {
namespace {

// The candidate whose score is highest, the first listed winning ties; a
// NaN score and an index outside the scores never win, and without any
// usable score the first candidate is kept.
std::int64_t bestCandidate(const std::vector<std::int64_t>& candidates,
                           const std::vector<float>& scores) {
    // Needs at least one candidate, which disambiguate() makes sure of before the call.
    std::int64_t best = candidates.front();
    float bestScore = -std::numeric_limits<float>::infinity();
    for (const std::int64_t candidate : candidates) {
        // With 10 scores and candidates 4, 9 and 12, the last is skipped and the higher of scores
        // 4 and 9 decides.
        if (candidate < 0 || candidate >= static_cast<std::int64_t>(scores.size())) {
            continue;
        }
        const float score = scores[static_cast<std::size_t>(candidate)];
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

MandarinG2pwModel::InferenceError
MandarinG2pwModel::InferenceError::missingOutput(const std::string& name) {
    return {Case::missingOutput, "g2pW model output '" + name + "' is missing"};
}

MandarinG2pwModel::InferenceError
MandarinG2pwModel::InferenceError::shapeMismatch(const std::string& message) {
    return {Case::shapeMismatch, "g2pW shape mismatch: " + message};
}

MandarinG2pwModel::InferenceError::InferenceError(Case errorCase, const std::string& description)
    : std::runtime_error(description), case_(errorCase) {}

MandarinG2pwModel::InferenceError::~InferenceError() = default;

MandarinG2pwModel::MandarinG2pwModel(ml::MLModel model, MandarinBertTokenizer tokenizer,
                                     MandarinPolyphoneCatalog catalog, int maxLength)
    : model_(std::move(model))
    , tokenizer_(std::move(tokenizer))
    , catalog_(std::move(catalog))
    , maxLength_(maxLength) {}

std::map<std::int64_t, std::string>
MandarinG2pwModel::disambiguate(const std::vector<std::string>& chars,
                                const std::vector<std::int64_t>& targets) const {
    // Held for the whole call, model runs included, so concurrent callers wait for one another.
    // Copies of a MandarinG2P share one model and therefore meet at this lock.
    const std::lock_guard lock(mutex_);
    std::map<std::int64_t, std::string> decisions;
    if (targets.empty()) {
        return decisions;
    }
    // The same encoding serves all targets; between runs only the target position changes.
    const MandarinBertTokenizer::Encoded encoded = tokenizer_.encode(chars, maxLength_);
    const auto encodedCount = static_cast<std::int64_t>(encoded.tokenPositionForChar.size());
    for (const std::int64_t target : targets) {
        // The encoding may cover fewer characters than the text: if 40 of 60 have a token
        // position, target 50 is passed over. The caller then keeps its dictionary reading.
        if (target < 0 || target >= static_cast<std::int64_t>(chars.size()) ||
            target >= encodedCount) {
            continue;
        }
        const std::optional<std::vector<std::int64_t>> candidates =
            catalog_.candidates(chars[static_cast<std::size_t>(target)]);
        if (!candidates || candidates->empty()) {
            continue;
        }
        const std::vector<float> scores =
            runOne(encoded, encoded.tokenPositionForChar[static_cast<std::size_t>(target)]);
        // A best candidate for which the catalog has no label leaves the target undecided as well.
        if (std::optional<std::string> label =
                catalog_.bopomofo(bestCandidate(*candidates, scores))) {
            decisions.insert_or_assign(target, std::move(*label));
        }
    }
    return decisions;
}

std::vector<float> MandarinG2pwModel::runOne(const MandarinBertTokenizer::Encoded& encoded,
                                             std::int64_t targetPosition) const {
    // One row, that is a batch of one text. All three token arrays are given this shape, so each
    // must be as long as inputIds or makeInt32Array() throws.
    const std::vector<std::int64_t> rowShape{1, static_cast<std::int64_t>(encoded.inputIds.size())};
    const std::vector<std::int32_t> position{static_cast<std::int32_t>(targetPosition)};
    const ml::MLDictionaryFeatureProvider input(ml::MLFeatureDictionary{
        {"input_ids", ml::MLFeatureValue(makeInt32Array(encoded.inputIds, rowShape))},
        {"attention_mask", ml::MLFeatureValue(makeInt32Array(encoded.attentionMask, rowShape))},
        {"token_type_ids", ml::MLFeatureValue(makeInt32Array(encoded.tokenTypeIds, rowShape))},
        {"target_position", ml::MLFeatureValue(makeInt32Array(position, {1}))},
    });
    const ml::MLDictionaryFeatureProvider output = model_.prediction(input);
    const std::optional<ml::MLFeatureValue> logits = output.featureValue(logitsName);
    // An output that is absent and one that holds no array are reported as the same error.
    if (!logits || logits->multiArrayValue() == nullptr) {
        throw InferenceError::missingOutput(logitsName);
    }
    return flatten(*logits->multiArrayValue());
}

ml::MLMultiArray MandarinG2pwModel::makeInt32Array(const std::vector<std::int32_t>& values,
                                                   const std::vector<std::int64_t>& shape) {
    ml::MLMultiArray array(shape, ml::MLMultiArrayDataType::int32);
    // Checked before copying: too many values would be written past the array's end, and too few
    // would leave elements unset. For shape {1, 32}, 30 values are refused.
    if (static_cast<std::int64_t>(values.size()) != array.count()) {
        throw InferenceError::shapeMismatch("expected " + std::to_string(array.count()) +
                                            " elements for shape " + ShapeText::bracketed(shape) +
                                            ", got " + std::to_string(values.size()));
    }
    // std::copy_n, unlike memcpy, takes the null data of an empty vector.
    std::copy_n(values.data(), values.size(), reinterpret_cast<std::int32_t*>(array.dataPointer()));
    return array;
}

std::vector<float> MandarinG2pwModel::flatten(const ml::MLMultiArray& array) {
    const auto count = static_cast<std::size_t>(array.count());
    std::vector<float> values(count);
    // A block copy is right only for float32 elements lying without gaps. With padded strides it
    // would take padding for scores and shift the candidate numbers, so other layouts and types
    // are read element by element below.
    if (array.dataType() == ml::MLMultiArrayDataType::float32 &&
        array.strides() == ml::contiguousStrides(array.shape())) {
        std::copy_n(reinterpret_cast<const float*>(array.dataPointer()), count, values.data());
        return values;
    }
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<float>(array.value(static_cast<std::int64_t>(i)));
    }
    return values;
}

} // namespace kestrune
