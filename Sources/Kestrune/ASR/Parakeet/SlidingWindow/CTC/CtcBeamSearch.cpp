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
#include <unordered_map>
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

struct PrefixHash {
    std::size_t operator()(const std::vector<std::int64_t>& prefix) const noexcept {
        std::size_t hash = prefix.size();
        for (const std::int64_t id : prefix) {
            hash ^=
                std::hash<std::int64_t>{}(id) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};

// Beams keyed by their prefix, kept in the order they were added.
class BeamSet {
public:
    std::optional<std::size_t> find(const std::vector<std::int64_t>& prefix) const {
        const auto found = index_.find(prefix);
        if (found == index_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    void add(CtcBeam beam) {
        index_.emplace(beam.prefix, beams_.size());
        beams_.push_back(std::move(beam));
    }

    CtcBeam& operator[](std::size_t position) { return beams_[position]; }
    std::vector<CtcBeam>& beams() { return beams_; }

private:
    std::vector<CtcBeam> beams_;
    std::unordered_map<std::vector<std::int64_t>, std::size_t, PrefixHash> index_;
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

class BeamSearch {
public:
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
        vocabularySize_ = frames.front().size();
        blankInRange_ = blankId_ >= 0 && static_cast<std::size_t>(blankId_) < vocabularySize_;
        std::vector<CtcBeam> current{CtcBeam{{}, 0.0f, negativeInfinity, 0.0f, {}, std::nullopt}};
        for (const std::vector<float>& frame : frames) {
            current = step(current, frame);
        }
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
            if (!blankInRange_ || id != static_cast<std::size_t>(blankId_)) {
                ids_.push_back(id);
            }
        }
        const std::size_t count = std::min(tokenCandidates_, ids_.size());
        std::partial_sort(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(count),
                          ids_.end(), [&](std::size_t left, std::size_t right) {
                              const float leftKey = orderKey(entry(frame, left));
                              const float rightKey = orderKey(entry(frame, right));
                              return leftKey > rightKey || (leftKey == rightKey && left < right);
                          });
        return std::span<const std::size_t>(ids_).first(count);
    }

    WordStep wordStep(const CtcBeam& beam, std::int64_t token) const {
        if (lm_ == nullptr) {
            return {beam.wordPieces, beam.prevWord, 0.0f};
        }
        const auto found = vocabulary_.find(token);
        const std::string_view piece =
            found != vocabulary_.end() ? std::string_view(found->second) : std::string_view();
        if (!piece.starts_with(ASRConstants::sentencePieceWordBoundary)) {
            std::vector<std::string> pieces = beam.wordPieces;
            pieces.emplace_back(piece);
            return {std::move(pieces), beam.prevWord, 0.0f};
        }
        WordStep result;
        const std::string word = joined(beam.wordPieces);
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

    std::vector<CtcBeam> step(const std::vector<CtcBeam>& current,
                              const std::vector<float>& frame) {
        const float blank =
            blankInRange_ ? entry(frame, static_cast<std::size_t>(blankId_)) : negativeInfinity;
        const std::span<const std::size_t> tokens = candidates(frame);
        BeamSet next;
        for (const CtcBeam& beam : current) {
            const float acoustic = beam.totalAcoustic();
            const std::optional<std::size_t> same = next.find(beam.prefix);
            if (same) {
                next[*same].pBlank = logAddExp(next[*same].pBlank, acoustic + blank);
            } else {
                next.add(CtcBeam{beam.prefix, acoustic + blank, negativeInfinity, beam.lmScore,
                                 beam.wordPieces, beam.prevWord});
            }
            for (const std::size_t candidate : tokens) {
                const auto token = static_cast<std::int64_t>(candidate);
                const float p = entry(frame, candidate);
                float extension = acoustic + p;
                if (beam.lastToken() == token) {
                    CtcBeam& repeated = next[*next.find(beam.prefix)];
                    repeated.pNonBlank = logAddExp(repeated.pNonBlank, beam.pNonBlank + p);
                    extension = beam.pBlank + p;
                }
                std::vector<std::int64_t> prefix = beam.prefix;
                prefix.push_back(token);
                if (const std::optional<std::size_t> existing = next.find(prefix)) {
                    next[*existing].pNonBlank = logAddExp(next[*existing].pNonBlank, extension);
                    continue;
                }
                WordStep word = wordStep(beam, token);
                next.add(CtcBeam{std::move(prefix), negativeInfinity, extension,
                                 beam.lmScore + word.delta, std::move(word.pieces),
                                 std::move(word.prevWord)});
            }
        }
        return pruned(next.beams());
    }

    // The best beamWidth beams by total, best first; equal totals keep
    // their order.
    std::vector<CtcBeam> pruned(std::vector<CtcBeam>& beams) const {
        std::vector<std::size_t> order(beams.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::vector<float> totals(beams.size());
        std::transform(beams.begin(), beams.end(), totals.begin(),
                       [](const CtcBeam& beam) { return orderKey(beam.total()); });
        const std::size_t kept = std::min(beamWidth_, beams.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept),
                          order.end(), [&](std::size_t left, std::size_t right) {
                              return totals[left] > totals[right] ||
                                     (totals[left] == totals[right] && left < right);
                          });
        std::vector<CtcBeam> result;
        result.reserve(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            result.push_back(std::move(beams[order[i]]));
        }
        return result;
    }

    const ParakeetVocabulary& vocabulary_;
    const ARPALanguageModel* lm_;
    std::size_t beamWidth_;
    float lmWeight_;
    float wordBonus_;
    std::int64_t blankId_;
    std::size_t tokenCandidates_;
    std::size_t vocabularySize_ = 0;
    bool blankInRange_ = false;
    std::vector<std::size_t> ids_;
};

} // namespace

std::string ctcBeamSearch(const CtcFrames& logProbs, const ParakeetVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight,
                          float wordBonus, std::int64_t blankId, int tokenCandidates) {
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
