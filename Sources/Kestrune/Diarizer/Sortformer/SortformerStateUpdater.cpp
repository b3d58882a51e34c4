/*
 * Carries the diarizer's memory from one model step to the next: new frames enter a FIFO, the
 * oldest leave it for a speaker cache, and an overflowing cache is cut back to the frames that
 * score best. streamingUpdate drives this; compressSpkcache does the cutting by scoring frames,
 * disabling weak ones, boosting the best and selecting the top slots. All of the memory lives in
 * the caller's SortformerStreamingState, whose lengths, embeddings and predictions must move
 * together. Buffers are frame-major, so frame t of width w starts at t * w.
 */
#include "SortformerStateUpdater.h"

#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "SortformerError.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace kestrune {

namespace {

// Negative infinity marks a score as out of the running and positive infinity marks a reserved
// silence slot, so real scores must stay finite.
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float ln2 = 0.6931472F;
// Scores are logarithms: adding 2 ln 2 acts like multiplying the underlying product by 4, and ln 2
// like doubling it.
constexpr float strongBonus = 2.0F * ln2;
constexpr float weakBonus = ln2;
// A speaker counts as active above this probability.
constexpr float speechThreshold = 0.5F;

// The key is a frame number in boostTopKScores and speaker * frameCount + frame in getTopKIndices.
struct Ranked {
    float value = 0.0F;
    int key = 0;
};

// Offers a candidate to a list of at most k entries kept larger first.
// Candidates arrive in increasing key order, so among equal values the one
// offered first stays ahead, and a full list takes a candidate only when it
// beats the smallest kept value.
void offer(std::vector<Ranked>& list, std::size_t k, Ranked candidate) {
    if (k == 0) {
        return;
    }
    if (list.size() == k && !(candidate.value > list.back().value)) {
        return;
    }
    // With k = 2 and kept values 5 and 3, a 4 goes in before the 3, which is then popped.
    const auto position = std::find_if(list.begin(), list.end(), [&candidate](const Ranked& kept) {
        return kept.value < candidate.value;
    });
    list.insert(position, candidate);
    if (list.size() > k) {
        list.pop_back();
    }
}

// Widening before the multiplication avoids int overflow. A negative argument would wrap to a huge
// offset.
std::size_t offset(long long frames, int width) {
    return std::size_t(frames) * std::size_t(width);
}

std::string counts(long long needed, std::size_t available) {
    return std::to_string(needed) + " > " + std::to_string(available);
}

void appendValues(std::vector<float>& target, std::span<const float> values) {
    target.insert(target.end(), values.begin(), values.end());
}

void dropFront(std::vector<float>& values, std::size_t count) {
    values.erase(values.begin(),
                 std::next(values.begin(), std::ptrdiff_t(std::min(count, values.size()))));
}

} // namespace

SortformerStateUpdater::SortformerStateUpdater(SortformerConfig config)
    : logger_(std::string(LoggerCategories::sortformerStateUpdater)), config_(std::move(config)) {}

// Candidate positions run from 0 to candidates - 1 while maxIndex marks an empty slot, so the two
// must not meet. With 4 speakers, 332 frames and 3 silence slots there are 4 * 335 = 1340
// candidates, and maxIndex has to exceed that.
void SortformerStateUpdater::checkSelectionRange(int cacheFrames) const {
    const long long candidates =
        static_cast<long long>(config_.numSpeakers) *
        (static_cast<long long>(cacheFrames) + config_.spkcacheSilFramesPerSpk);
    if (candidates >= config_.maxIndex) {
        throw SortformerError::configurationError(
            "Speaker cache selection needs " + std::to_string(candidates) +
            " candidates, which reaches the empty-slot index " + std::to_string(config_.maxIndex));
    }
}

StreamingUpdateResult SortformerStateUpdater::streamingUpdate(SortformerStreamingState& state,
                                                              std::span<const float> chunk,
                                                              std::span<const float> preds,
                                                              int leftContext,
                                                              int rightContext) const {
    const int n = config_.numSpeakers;
    const int d = config_.preEncoderDims;
    if (n < 1 || d < 1) {
        throw SortformerError::configurationError(
            "Speaker count and embedding width must be positive");
    }
    // Covers a full cache plus one update period; larger moves are checked again further down.
    checkSelectionRange(config_.spkcacheLen + config_.spkcacheUpdatePeriod);
    // compressSpkcache takes the first d values of this mean, so a shorter one would be read past
    // its end.
    if (state.meanSilenceEmbedding.size() < std::size_t(d)) {
        throw SortformerError::invalidState("Mean silence embedding holds " +
                                            std::to_string(state.meanSilenceEmbedding.size()) +
                                            " values, " + std::to_string(d) + " needed");
    }
    if (leftContext < 0 || rightContext < 0) {
        throw SortformerError::invalidState("Negative chunk context in streaming update");
    }

    // Lengths before this update, kept fixed while the state's counters change. preds is laid out
    // as c cache frames, f FIFO frames, then the chunk's left context, core and right context.
    const long long c = state.spkcacheLength;
    const long long f = state.fifoLength;

    // 1. The model's view of the FIFO frames replaces the old one.
    if (f > 0) {
        const long long needed = (c + f) * n;
        if (preds.size() < std::size_t(needed)) {
            throw SortformerError::insufficientPredsLength(
                "Not enough predictions for FIFO in streaming update: " +
                counts(needed, preds.size()));
        }
        const auto fifoPreds = preds.subspan(offset(c, n), offset(f, n));
        state.fifoPreds = std::vector<float>(fifoPreds.begin(), fifoPreds.end());
    }

    // 2. The core frames' embeddings.
    const long long frames = static_cast<long long>(chunk.size()) / d;
    // With 14 frames, left context 1 and right context 7 the core is 6. A core of 0 is accepted
    // and adds no frames.
    const long long core = frames - leftContext - rightContext;
    if (core < 0) {
        throw SortformerError::insufficientChunkLength(
            "Not enough chunk embeddings for streaming update: " +
            counts((static_cast<long long>(leftContext) + rightContext) * d, chunk.size()));
    }
    const long long neededEmbeddings = (leftContext + core) * d;
    if (chunk.size() < std::size_t(neededEmbeddings)) {
        throw SortformerError::insufficientChunkLength(
            "Not enough chunk embeddings for streaming update: " +
            counts(neededEmbeddings, chunk.size()));
    }
    const auto coreEmbeddings = chunk.subspan(offset(leftContext, d), offset(core, d));

    // 3. Confirmed and tentative predictions.
    const long long s = c + f + leftContext;
    // With c = 188, f = 40, left context 1, core 6, right context 7 and 4 speakers, s is 229:
    // confirmed values span 916 to 940 and tentative ones 940 to 968, ends excluded.
    const long long confirmedEnd = (s + core) * n;
    const long long tentativeEnd = (s + core + rightContext) * n;
    if (preds.size() < std::size_t(tentativeEnd)) {
        // Both parts are required; this inner test only picks which shortage the message names.
        if (preds.size() < std::size_t(confirmedEnd)) {
            throw SortformerError::insufficientPredsLength(
                "Not enough predictions for chunk in streaming update: " +
                counts(confirmedEnd, preds.size()));
        }
        throw SortformerError::insufficientPredsLength(
            "Not enough predictions for tentative predictions in streaming update: " +
            counts(tentativeEnd, preds.size()));
    }
    const auto confirmed = preds.subspan(offset(s, n), offset(core, n));
    // Tentative values go to the caller alone; the state takes up only the confirmed ones.
    const auto tentative = preds.subspan(std::size_t(confirmedEnd), offset(rightContext, n));
    StreamingUpdateResult result{std::vector<float>(confirmed.begin(), confirmed.end()),
                                 std::vector<float>(tentative.begin(), tentative.end()), n};

    // A chunk core longer than the update period moves more than a period at
    // once; refuse before anything moves when that overruns the selection.
    const long long filled = f + core;
    if (filled > config_.fifoLen) {
        // This is the same formula as pop in step 6, so the two must change together.
        const long long moving =
            std::min(std::max(filled - config_.fifoLen,
                              static_cast<long long>(config_.spkcacheUpdatePeriod)),
                     filled);
        if (c + moving > config_.spkcacheLen) {
            // The cap keeps the cast within int, and a capped count still fails the check because
            // there is at least one speaker.
            checkSelectionRange(
                int(std::min(c + moving, static_cast<long long>(config_.maxIndex))));
        }
    }

    // 4. Push the core into the FIFO.
    appendValues(state.fifo, coreEmbeddings);
    state.fifoLength += int(core);
    // Step 1 fills fifoPreds whenever the FIFO held frames, so it can be unset only for an empty
    // FIFO, and the core's predictions are then the whole list.
    if (state.fifoPreds) {
        appendValues(*state.fifoPreds, confirmed);
    } else {
        state.fifoPreds = result.confirmed;
    }

    // 5.
    if (state.fifoLength <= config_.fifoLen) {
        // While the FIFO fits, the cache and the silence mean stay untouched.
        return result;
    }

    // 6. Move the oldest frames into the cache, at least a period at once.
    const int pop =
        std::min(std::max(state.fifoLength - config_.fifoLen, config_.spkcacheUpdatePeriod),
                 state.fifoLength);
    // With fifoLen 188, a period of 144 and 192 frames held, pop is max(4, 144) = 144 and 48
    // frames stay. The popped frames are copied because dropFront erases them before the cache
    // receives them.
    std::vector<float> poppedEmbeddings(
        state.fifo.begin(), std::next(state.fifo.begin(), std::ptrdiff_t(offset(pop, d))));
    const std::vector<float>& fifoPreds = *state.fifoPreds;
    std::vector<float> poppedPreds(
        fifoPreds.begin(),
        std::next(fifoPreds.begin(), std::ptrdiff_t(std::min(offset(pop, n), fifoPreds.size()))));
    // Runs before compression, which writes the silence mean into the cache, so the frames leaving
    // now already count. A frame passes here once, on leaving the FIFO.
    updateSilenceProfile(state, poppedEmbeddings, poppedPreds, pop);
    dropFront(state.fifo, offset(pop, d));
    dropFront(*state.fifoPreds, offset(pop, n));
    state.fifoLength -= pop;
    appendValues(state.spkcache, poppedEmbeddings);
    state.spkcacheLength += pop;
    // Before the first overflow there is no stored list to extend; step 7 builds it.
    if (state.spkcachePreds) {
        appendValues(*state.spkcachePreds, poppedPreds);
    }

    // 7. Compress an overflowing cache.
    if (state.spkcacheLength <= config_.spkcacheLen) {
        return result;
    }
    if (!state.spkcachePreds) {
        // The first overflow: the model's view of the old cache frames, then
        // the frames just moved.
        const auto cachePreds = preds.first(offset(c, n));
        // c is still the cache length before this move, so the joined list covers c + pop frames
        // and matches spkcacheLength. Later overflows use the stored list, not the model's newer
        // view.
        std::vector<float> made(cachePreds.begin(), cachePreds.end());
        appendValues(made, poppedPreds);
        state.spkcachePreds = std::move(made);
    }
    compressSpkcache(state);
    return result;
}

// Folds each silent frame into a running mean embedding. A frame is silent when its speaker
// probabilities sum to less than silenceThreshold.
void SortformerStateUpdater::updateSilenceProfile(SortformerStreamingState& state,
                                                  std::span<const float> embs,
                                                  std::span<const float> preds,
                                                  int frameCount) const {
    const int n = config_.numSpeakers;
    const int d = config_.preEncoderDims;
    for (int t = 0; t < frameCount; ++t) {
        if (offset(t + 1, n) > preds.size()) {
            break;
        }
        float sum = 0.0F;
        for (int s = 0; s < n; ++s) {
            sum += preds[offset(t, n) + std::size_t(s)];
        }
        // The negated form also skips a NaN sum, which a plain "at or above" test would let
        // through into the mean.
        if (!(sum < config_.silenceThreshold)) {
            continue;
        }
        const auto count = float(state.silenceFrameCount);
        for (int i = 0; i < d; ++i) {
            const std::size_t index = offset(t, d) + std::size_t(i);
            if (index >= embs.size() || std::size_t(i) >= state.meanSilenceEmbedding.size()) {
                break;
            }
            float& mean = state.meanSilenceEmbedding[std::size_t(i)];
            // An old mean of 2 over 3 frames and a new value of 6 give (2 * 3 + 6) / 4 = 3. The
            // counter rises only after the whole embedding is done, so every dimension uses the
            // same weight.
            mean = (mean * count + embs[index]) / (count + 1.0F);
        }
        state.silenceFrameCount += 1;
    }
}

// Rebuilds the cache as spkcacheLen slots chosen from the t frames it holds. Slots come out
// grouped by speaker and in time order within each group, and a frame chosen for two speakers
// appears twice. The stored predictions must cover all t frames; without any, the state is left
// alone.
void SortformerStateUpdater::compressSpkcache(SortformerStreamingState& state) const {
    if (!state.spkcachePreds) {
        return;
    }
    const int n = config_.numSpeakers;
    const int d = config_.preEncoderDims;
    const int l = config_.spkcacheLen;
    const int silenceSlots = config_.spkcacheSilFramesPerSpk;
    const int t = state.spkcacheLength;
    const std::vector<float>& preds = *state.spkcachePreds;

    // With l = 188, 4 speakers and 3 silence slots the quota is 47 - 3 = 44 frames per speaker; a
    // rate of 0.75 then gives 33 and 1.5 gives 66. Fractions are cut off.
    const int quota = l / n - silenceSlots;
    const int strongCount = int(config_.strongBoostRate * float(quota));
    const int weakCount = int(config_.weakBoostRate * float(quota));
    const int minPosScores = int(config_.minPosScoresRate * float(quota));

    std::vector<float> scores = getLogPredScores(preds, t);
    // Has to run before any bonus, which could lift a non-positive score past the sign test
    // inside.
    disableLowScores(preds, scores, t, minPosScores);
    // Frames from l onwards are the newest arrivals. A finite bonus leaves disabled scores at
    // negative infinity.
    for (int frame = std::max(l, 0); frame < t; ++frame) {
        for (int s = 0; s < n; ++s) {
            scores[offset(frame, n) + std::size_t(s)] += config_.scoresBoostLatest;
        }
    }
    if (n >= 1 && t >= 1) {
        if (strongCount >= 1) {
            boostTopKScores(scores, t, std::min(t, strongCount), strongBonus);
        }
        if (weakCount >= 1) {
            // Ranks the already boosted scores, so one frame can collect both bonuses, 3 ln 2 in
            // all.
            boostTopKScores(scores, t, std::min(t, weakCount), weakBonus);
        }
    }
    // Adds silenceSlots pretend frames, numbered from t, that outrank every finite score for each
    // speaker. They have no stored embedding, so getTopKIndices must report them as disabled.
    scores.insert(scores.end(), offset(silenceSlots, n), infinity);

    const TopK selection = getTopKIndices(scores, t + silenceSlots, l);
    std::vector<float> embeddings;
    embeddings.reserve(offset(l, d));
    std::vector<float> selectedPreds;
    selectedPreds.reserve(offset(l, n));
    for (std::size_t slot = 0; slot < selection.indices.size(); ++slot) {
        if (selection.isDisabled[slot]) {
            // Covers both the reserved silence slots and places for which no frame qualified: the
            // silence mean goes in with zero probabilities.
            appendValues(embeddings,
                         std::span<const float>(state.meanSilenceEmbedding).first(std::size_t(d)));
            selectedPreds.insert(selectedPreds.end(), std::size_t(n), 0.0F);
            continue;
        }
        const int frame = selection.indices[slot];
        appendValues(
            embeddings,
            std::span<const float>(state.spkcache).subspan(offset(frame, d), std::size_t(d)));
        appendValues(selectedPreds,
                     std::span<const float>(preds).subspan(offset(frame, n), std::size_t(n)));
    }
    // preds refers into state.spkcachePreds and the loop reads state.spkcache, so both are
    // replaced only now.
    state.spkcache = std::move(embeddings);
    state.spkcacheLength = l;
    state.spkcachePreds = std::move(selectedPreds);
    logger_.debug("Compressed speaker cache from " + std::to_string(t) + " to " +
                  std::to_string(l) + " frames");
}

// Scores a speaker in a frame as log p plus log(1 - p) of every other speaker plus ln 2, which
// favours frames where that speaker talks alone. At 0.9 and 0.1 the first speaker gets ln(0.9 *
// 0.9 * 2) = 0.48; at 0.9 and 0.9 it gets ln(0.9 * 0.1 * 2) = -1.71.
std::vector<float> SortformerStateUpdater::getLogPredScores(std::span<const float> preds,
                                                            int frameCount) const {
    const int n = config_.numSpeakers;
    const float threshold = config_.predScoreThreshold;
    const std::size_t count = offset(frameCount, n);
    std::vector<float> a(count);
    std::vector<float> b(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float p = preds[i];
        // With a positive threshold the clamps avoid the logarithm of 0, whose negative infinity
        // would read as a disabled score.
        a[i] = std::log(std::clamp(p, threshold, std::numeric_limits<float>::max()));
        b[i] = std::log1p(-std::clamp(p, 0.0F, 1.0F - threshold));
    }
    std::vector<float> scores(count);
    for (int frame = 0; frame < frameCount; ++frame) {
        const std::size_t start = offset(frame, n);
        float sumB = 0.0F;
        for (int s = 0; s < n; ++s) {
            sumB += b[start + std::size_t(s)];
        }
        for (int s = 0; s < n; ++s) {
            const std::size_t i = start + std::size_t(s);
            // sumB includes the speaker's own term, and subtracting b[i] takes it out again.
            scores[i] = a[i] - b[i] + ln2 + sumB;
        }
    }
    return scores;
}

// Disables frames where the speaker is not active and, for speakers with enough positive scores,
// active frames scoring 0 or less. With minPosScores 22, a speaker with 30 positive scores loses
// those frames while one with 10 keeps them.
void SortformerStateUpdater::disableLowScores(std::span<const float> preds,
                                              std::vector<float>& scores, int frameCount,
                                              int minPosScores) const {
    const int n = config_.numSpeakers;
    std::vector<int> positives(std::size_t(std::max(n, 0)), 0);
    for (int frame = 0; frame < frameCount; ++frame) {
        for (int s = 0; s < n; ++s) {
            const std::size_t i = offset(frame, n) + std::size_t(s);
            if (preds[i] > speechThreshold && scores[i] > 0.0F) {
                positives[std::size_t(s)] += 1;
            }
        }
    }
    // A second pass is needed because the totals are complete only after all frames are counted.
    for (int frame = 0; frame < frameCount; ++frame) {
        for (int s = 0; s < n; ++s) {
            const std::size_t i = offset(frame, n) + std::size_t(s);
            if (!(preds[i] > speechThreshold)) {
                scores[i] = -infinity;
            } else if (scores[i] <= 0.0F && positives[std::size_t(s)] >= minPosScores) {
                scores[i] = -infinity;
            }
        }
    }
}

void SortformerStateUpdater::boostTopKScores(std::vector<float>& scores, int frameCount, int k,
                                             float scaleFactor) const {
    const int n = config_.numSpeakers;
    if (k < 1) {
        return;
    }
    std::vector<Ranked> best;
    // offer inserts before it trims, so the list briefly holds k + 1 entries.
    best.reserve(std::size_t(k) + 1);
    for (int s = 0; s < n; ++s) {
        best.clear();
        for (int frame = 0; frame < frameCount; ++frame) {
            const float value = scores[offset(frame, n) + std::size_t(s)];
            // Disabled scores take no place in the list; a speaker with fewer than k usable frames
            // gets fewer boosts.
            if (value == -infinity) {
                continue;
            }
            offer(best, std::size_t(k), {value, frame});
        }
        for (const Ranked& kept : best) {
            scores[offset(kept.key, n) + std::size_t(s)] += scaleFactor;
        }
    }
}

// Picks the k best speaker and frame pairs across all speakers and reduces them to frame numbers.
// frameCount includes the silence slots, which must be the last frames.
SortformerStateUpdater::TopK SortformerStateUpdater::getTopKIndices(std::span<const float> scores,
                                                                    int frameCount, int k) const {
    if (k < 1) {
        return {};
    }
    const int n = config_.numSpeakers;
    const int silenceSlots = config_.spkcacheSilFramesPerSpk;
    const auto keep =
        std::size_t(std::min(static_cast<long long>(frameCount) * n, static_cast<long long>(k)));
    std::vector<Ranked> best;
    best.reserve(keep + 1);
    // Speakers outside and frames inside make the keys rise steadily, as offer's tie rule
    // requires.
    for (int s = 0; s < n; ++s) {
        for (int frame = 0; frame < frameCount; ++frame) {
            offer(best, keep, {scores[offset(frame, n) + std::size_t(s)], s * frameCount + frame});
        }
    }

    // Slots start out empty and keep maxIndex when their candidate is disabled or there are too
    // few candidates.
    TopK result{std::vector<int>(std::size_t(k), config_.maxIndex),
                std::vector<bool>(std::size_t(k), false)};
    for (std::size_t i = 0; i < best.size(); ++i) {
        if (best[i].value != -infinity) {
            result.indices[i] = best[i].key;
        }
    }
    // Ascending keys group by speaker, then time, and put the empty slots last. The sort must
    // precede the modulo, which discards the speaker.
    std::sort(result.indices.begin(), result.indices.end());
    for (std::size_t i = 0; i < result.indices.size(); ++i) {
        int& index = result.indices[i];
        bool disabled = index == config_.maxIndex;
        if (!disabled) {
            // With 200 frames of which 3 are silence slots, key 405 becomes frame 5 of speaker 2,
            // while key 398 becomes frame 198, which is past 197 - 1 and so disabled.
            index %= frameCount;
            disabled = index >= frameCount - silenceSlots;
        }
        if (disabled) {
            index = 0;
        }
        result.isDisabled[i] = disabled;
    }
    return result;
}

// Maps each value to 1 / (1 + e^-x), so 0 becomes 0.5; when the exponential overflows to infinity
// the result is 0.
std::vector<float> SortformerStateUpdater::applySigmoid(std::span<const float> values) {
    std::vector<float> result;
    result.reserve(values.size());
    for (const float value : values) {
        result.push_back(1.0F / (1.0F + std::exp(-value)));
    }
    return result;
}

} // namespace kestrune
