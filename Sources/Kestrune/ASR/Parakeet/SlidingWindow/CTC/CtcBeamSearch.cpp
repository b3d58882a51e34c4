/*
 * Turns per-frame CTC log-probabilities into text with a prefix beam search, optionally weighing
 * finished words with a bigram language model. run passes the beams through step once per frame;
 * step gathers light pending beams, merging those whose prefixes are equal, and pruned builds the
 * best of them in full. The hashes kept beside the beams must stay in the same order as the beams,
 * which is why pruned replaces both together. After the last frame the word still open is scored,
 * and the prefix of the best beam is decoded.
 */
#include "CtcBeamSearch.h"

#include "CtcBeam.h"
#include "CtcTokenText.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "LogAddExp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();

// A value to order by: NaN sorts as the least likely, so the ordering stays
// strict and weak whatever the model produced.
float orderKey(float value) {
    return std::isnan(value) ? negativeInfinity : value;
}

// The prefix hash of a beam extended by a token.
std::uint64_t extendedHash(std::uint64_t hash, std::int64_t token) {
    // Unsigned arithmetic wraps, which is harmless here. The + 1 keeps token 0 visible: the empty
    // prefix has hash 0 and the prefix [0] has hash 1. Two prefixes may still share a hash, so
    // findPending compares the tokens too.
    return hash * 0x100000001b3ULL + static_cast<std::uint64_t>(token) + 1;
}

// A beam of the next frame before pruning: its prefix is its parent's,
// extended by `token` when there is one. Only the beams that survive the
// pruning are built in full.
struct PendingBeam {
    // Index into the beams of the frame before, valid only while that vector is alive.
    std::size_t parent = 0;
    std::optional<std::int64_t> token;
    std::uint64_t hash = 0;
    std::size_t length = 0;
    float pBlank = 0.0f;
    float pNonBlank = 0.0f;
    float lmScore = 0.0f;
};

std::string joined(const std::vector<std::string>& pieces) {
    std::string word;
    for (const std::string& piece : pieces) {
        word += piece;
    }
    return word;
}

// The pieces, previous word and language-model delta of a beam extended by
// a token.
struct WordStep {
    std::vector<std::string> pieces;
    std::optional<std::string> prevWord;
    float delta = 0.0f;
};

// Holds the vocabulary by reference and the language model by pointer, so both must outlive the
// search. The scratch vectors are reused from frame to frame, so one object cannot serve two
// threads at once.
class BeamSearch {
public:
    // Negative widths count as 0. A beamWidth of 0 keeps no beams and gives an empty result; with
    // tokenCandidates of 0 no prefix ever grows.
    BeamSearch(const ParakeetVocabulary& vocabulary, const ARPALanguageModel* lm, int beamWidth,
               float lmWeight, float wordBonus, std::int64_t blankId, int tokenCandidates)
        : vocabulary_(vocabulary)
        , lm_(lm)
        , beamWidth_(static_cast<std::size_t>(std::max(beamWidth, 0)))
        , lmWeight_(lmWeight)
        , wordBonus_(wordBonus)
        , blankId_(blankId)
        , tokenCandidates_(static_cast<std::size_t>(std::max(tokenCandidates, 0))) {}

    std::string run(const CtcFrames& frames) {
        if (frames.empty() || frames.front().empty()) {
            return "";
        }
        // The first frame sets the width for all: later ones are padded or cut to it by entry().
        vocabularySize_ = frames.front().size();
        blankInRange_ = blankId_ >= 0 && static_cast<std::size_t>(blankId_) < vocabularySize_;
        // The empty prefix starts with probability 1 (logarithm 0) for ending in a blank and
        // probability 0 (minus infinity) for ending in a token.
        std::vector<CtcBeam> current{CtcBeam{{}, 0.0f, negativeInfinity, 0.0f, {}, std::nullopt}};
        hashes_.assign(1, 0);
        for (const std::vector<float>& frame : frames) {
            current = step(current, frame);
        }
        // A word is scored when the next one begins, so the last word of each beam is still
        // waiting in wordPieces. The word bonus, too, counts only when there is a language model.
        if (lm_ != nullptr) {
            for (CtcBeam& beam : current) {
                const std::string word = joined(beam.wordPieces);
                if (!word.empty()) {
                    beam.lmScore += wordBonus_ + lmWeight_ * lm_->score(word, beam.prevWord);
                }
            }
        }
        if (current.empty()) {
            return "";
        }
        // The beams were sorted before the last words were scored, so the best one has to be found
        // again.
        const auto best = std::max_element(
            current.begin(), current.end(), [](const CtcBeam& left, const CtcBeam& right) {
                return orderKey(left.total()) < orderKey(right.total());
            });
        return decodeCtcTokenIds(best->prefix, vocabulary_);
    }

private:
    // The entry of `id` in a frame read as wide as the first one.
    static float entry(const std::vector<float>& frame, std::size_t id) {
        return id < frame.size() ? frame[id] : negativeInfinity;
    }

    // The most likely non-blank ids of the frame, best first, ties by id.
    std::span<const std::size_t> candidates(const std::vector<float>& frame) {
        ids_.clear();
        for (std::size_t id = 0; id < vocabularySize_; ++id) {
            // When the blank id lies outside the frame, no id is held back and each one can be a
            // candidate.
            if (!blankInRange_ || id != static_cast<std::size_t>(blankId_)) {
                ids_.push_back(id);
            }
        }
        const std::size_t count = std::min(tokenCandidates_, ids_.size());
        // Sorts just the leading count ids. With entries -1.0, -0.2, -0.2, -3.0, blank id 3 and
        // two candidates, the result is ids 1 and 2.
        std::partial_sort(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(count),
                          ids_.end(), [&](std::size_t left, std::size_t right) {
                              const float leftKey = orderKey(entry(frame, left));
                              const float rightKey = orderKey(entry(frame, right));
                              return leftKey > rightKey || (leftKey == rightKey && left < right);
                          });
        // The span points into ids_ and is valid until the next call.
        return std::span<const std::size_t>(ids_).first(count);
    }

    // A piece that starts with the boundary mark closes the word before it. With pieces "hel" and
    // "lo", the mark followed by "wor" scores "hello", makes it prevWord and leaves "wor" as the
    // only piece; a piece without the mark is just appended.
    WordStep wordStep(const CtcBeam& beam, std::int64_t token) const {
        if (lm_ == nullptr) {
            return {beam.wordPieces, beam.prevWord, 0.0f};
        }
        const auto found = vocabulary_.find(token);
        // An id missing from the vocabulary acts as an empty piece that continues the current
        // word.
        const std::string_view piece =
            found != vocabulary_.end() ? std::string_view(found->second) : std::string_view();
        if (!piece.starts_with(ASRConstants::sentencePieceWordBoundary)) {
            std::vector<std::string> pieces = beam.wordPieces;
            pieces.emplace_back(piece);
            return {std::move(pieces), beam.prevWord, 0.0f};
        }
        WordStep result;
        const std::string word = joined(beam.wordPieces);
        // No word is open at the start of the text or after a bare mark, so nothing is scored and
        // the context stays.
        if (word.empty()) {
            result.prevWord = beam.prevWord;
        } else {
            result.delta = lmWeight_ * lm_->score(word, beam.prevWord) + wordBonus_;
            result.prevWord = word;
        }
        const std::string_view rest = piece.substr(ASRConstants::sentencePieceWordBoundary.size());
        if (!rest.empty()) {
            result.pieces.emplace_back(rest);
        }
        return result;
    }

    // The token at `position` of a pending beam's prefix.
    static std::int64_t tokenAt(const std::vector<CtcBeam>& current, const PendingBeam& beam,
                                std::size_t position) {
        const std::vector<std::int64_t>& prefix = current[beam.parent].prefix;
        // Only the position right after the parent's prefix reaches the token, so callers must
        // keep position below the beam's length.
        return position < prefix.size() ? prefix[position] : *beam.token;
    }

    // The pending beam whose prefix is `parent`'s prefix, extended by
    // `token` when given.
    std::optional<std::size_t> findPending(const std::vector<CtcBeam>& current, std::size_t parent,
                                           std::optional<std::int64_t> token,
                                           std::uint64_t hash) const {
        const std::size_t length = current[parent].prefix.size() + (token ? 1 : 0);
        // Only parent and token matter here; they let tokenAt read the wanted prefix without
        // building it.
        const PendingBeam wanted{parent, token, hash, length, 0.0f, 0.0f, 0.0f};
        for (std::size_t index = 0; index < pending_.size(); ++index) {
            const PendingBeam& candidate = pending_[index];
            // Cheap tests first. Equal lengths also keep tokenAt within both prefixes in the loop
            // below.
            if (candidate.hash != hash || candidate.length != length) {
                continue;
            }
            bool same = true;
            for (std::size_t position = 0; position < length && same; ++position) {
                same = tokenAt(current, candidate, position) == tokenAt(current, wanted, position);
            }
            if (same) {
                return index;
            }
        }
        return std::nullopt;
    }

    // Each beam can keep its prefix, through a blank or a repeat of its last token, or grow by one
    // candidate. Different parents can reach the same prefix, and their probabilities are then
    // added. lmScore needs no merging, because it follows from the prefix alone and is equal on
    // both sides.
    std::vector<CtcBeam> step(const std::vector<CtcBeam>& current,
                              const std::vector<float>& frame) {
        const float blank =
            blankInRange_ ? entry(frame, static_cast<std::size_t>(blankId_)) : negativeInfinity;
        const std::span<const std::size_t> tokens = candidates(frame);
        pending_.clear();
        for (std::size_t parent = 0; parent < current.size(); ++parent) {
            const CtcBeam& beam = current[parent];
            const float acoustic = beam.totalAcoustic();
            const std::uint64_t hash = hashes_[parent];
            // An earlier parent may have made this prefix already: [1] extended by 2 is the prefix
            // of the beam [1, 2].
            std::optional<std::size_t> same = findPending(current, parent, std::nullopt, hash);
            if (same) {
                pending_[*same].pBlank = logAddExp(pending_[*same].pBlank, acoustic + blank);
            } else {
                // An index and not a reference, because the push_back calls below can move the
                // elements.
                same = pending_.size();
                pending_.push_back({parent, std::nullopt, hash, beam.prefix.size(),
                                    acoustic + blank, negativeInfinity, beam.lmScore});
            }
            for (const std::size_t candidate : tokens) {
                const auto token = static_cast<std::int64_t>(candidate);
                const float p = entry(frame, candidate);
                float extension = acoustic + p;
                // A repeat without a blank between collapses into the same prefix, so only
                // alignments ending in a blank start a second copy. For prefix [5] with pBlank -1,
                // pNonBlank -2 and p -0.5, [5] gains -2.5 and [5, 5] gets -1.5.
                if (beam.lastToken() == token) {
                    PendingBeam& repeated = pending_[*same];
                    repeated.pNonBlank = logAddExp(repeated.pNonBlank, beam.pNonBlank + p);
                    extension = beam.pBlank + p;
                }
                const std::uint64_t extended = extendedHash(hash, token);
                if (const std::optional<std::size_t> existing =
                        findPending(current, parent, token, extended)) {
                    pending_[*existing].pNonBlank =
                        logAddExp(pending_[*existing].pNonBlank, extension);
                    continue;
                }
                // Reached only for a new prefix, so merged extensions cost no language-model
                // lookup.
                const float delta = wordStepDelta(beam, token);
                pending_.push_back({parent, token, extended, beam.prefix.size() + 1,
                                    negativeInfinity, extension, beam.lmScore + delta});
            }
        }
        return pruned(current);
    }

    // The language-model delta of wordStep(), without building the pieces.
    float wordStepDelta(const CtcBeam& beam, std::int64_t token) const {
        if (lm_ == nullptr) {
            return 0.0f;
        }
        const auto found = vocabulary_.find(token);
        // Only a piece with the boundary mark can close a word, so for others the delta is 0 and
        // copying the pieces is avoided.
        if (found == vocabulary_.end() ||
            !std::string_view(found->second).starts_with(ASRConstants::sentencePieceWordBoundary)) {
            return 0.0f;
        }
        return wordStep(beam, token).delta;
    }

    // The best beamWidth pending beams by total, best first, built in full;
    // equal totals keep their order.
    std::vector<CtcBeam> pruned(const std::vector<CtcBeam>& current) {
        std::vector<std::size_t> order(pending_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Worked out once per beam, as the sort compares each total many times.
        std::vector<float> totals(pending_.size());
        std::transform(pending_.begin(), pending_.end(), totals.begin(),
                       [](const PendingBeam& beam) {
                           return orderKey(logAddExp(beam.pBlank, beam.pNonBlank) + beam.lmScore);
                       });
        const std::size_t kept = std::min(beamWidth_, pending_.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept),
                          order.end(), [&](std::size_t left, std::size_t right) {
                              // The tie on the index makes the order complete, so partial_sort,
                              // which is not stable, still gives repeatable results.
                              return totals[left] > totals[right] ||
                                     (totals[left] == totals[right] && left < right);
                          });
        std::vector<CtcBeam> result;
        std::vector<std::uint64_t> hashes;
        result.reserve(kept);
        hashes.reserve(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            const PendingBeam& beam = pending_[order[i]];
            const CtcBeam& parent = current[beam.parent];
            CtcBeam built{parent.prefix, beam.pBlank,       beam.pNonBlank,
                          beam.lmScore,  parent.wordPieces, parent.prevWord};
            // The step is taken from the parent, whose pieces are still those before the token.
            // Its delta is ignored, because step already added it to lmScore and a second addition
            // would count the word twice.
            if (beam.token) {
                built.prefix.push_back(*beam.token);
                WordStep word = wordStep(parent, *beam.token);
                built.wordPieces = std::move(word.pieces);
                built.prevWord = std::move(word.prevWord);
            }
            result.push_back(std::move(built));
            hashes.push_back(beam.hash);
        }
        // Replaced only now, in the order of result, so that hashes_[i] belongs to beam i in the
        // next frame.
        hashes_ = std::move(hashes);
        return result;
    }

    const ParakeetVocabulary& vocabulary_;
    // May be null, which turns off word tracking, language-model scores and the word bonus.
    const ARPALanguageModel* lm_;
    std::size_t beamWidth_;
    float lmWeight_;
    float wordBonus_;
    std::int64_t blankId_;
    std::size_t tokenCandidates_;
    std::size_t vocabularySize_ = 0;
    bool blankInRange_ = false;
    std::vector<std::size_t> ids_;
    std::vector<PendingBeam> pending_;
    // The prefix hash of each current beam.
    std::vector<std::uint64_t> hashes_;
};

} // namespace

std::string ctcBeamSearch(const CtcFrames& logProbs, const ParakeetVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight,
                          float wordBonus, std::int64_t blankId, int tokenCandidates) {
    // A new object for each call, so no state passes from one decoding to the next.
    BeamSearch search(vocabulary, lm, beamWidth, lmWeight, wordBonus, blankId, tokenCandidates);
    return search.run(logProbs);
}

std::string ctcBeamSearch(const ml::MLMultiArray& logProbs, const ParakeetVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight,
                          float wordBonus, std::int64_t blankId, int tokenCandidates) {
    const CtcFrames frames = ctcFramesFromMultiArray(logProbs);
    return ctcBeamSearch(frames, vocabulary, lm, beamWidth, lmWeight, wordBonus, blankId,
                         tokenCandidates);
}

} // namespace kestrune
