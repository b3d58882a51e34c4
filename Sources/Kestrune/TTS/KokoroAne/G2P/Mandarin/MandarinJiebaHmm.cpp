/*
 * Finds the most probable begin, middle, end or single tag for each character of a text and cuts
 * the text after every end or single. A forward pass stores, per position and state, the best
 * log-probability and the predecessor that gave it; a backward pass then follows those
 * predecessors from the last character. The tables are only read, and the working arrays belong to
 * the call.
 */
#include "MandarinJiebaHmm.h"

#include "JiebaHmmState.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <array>
#include <limits>
#include <utility>

namespace kestrune {
namespace {

using Row = MandarinJiebaHmmTables::Row;

// Score of an impossible path: adding finite log-probabilities leaves it unchanged, and every
// finite score beats it.
constexpr double negativeInfinity = -std::numeric_limits<double>::infinity();

// The states a state may follow, in the order that decides ties.
constexpr std::array<std::array<int, 2>, 4> allowedPredecessors{{
    {toRawValue(JiebaHmmState::end), toRawValue(JiebaHmmState::single)},   // begin
    {toRawValue(JiebaHmmState::middle), toRawValue(JiebaHmmState::begin)}, // middle
    {toRawValue(JiebaHmmState::begin), toRawValue(JiebaHmmState::middle)}, // end
    {toRawValue(JiebaHmmState::single), toRawValue(JiebaHmmState::end)},   // single
}};

// Has static storage, so the emission lambda can return a reference to it just as it does to a
// table entry.
constexpr Row unknownCharacter{
    MandarinJiebaHmmTables::unknownCharLogProb, MandarinJiebaHmmTables::unknownCharLogProb,
    MandarinJiebaHmmTables::unknownCharLogProb, MandarinJiebaHmmTables::unknownCharLogProb};

std::string joined(const std::vector<std::string>& characters, std::size_t begin, std::size_t end) {
    std::string word;
    for (std::size_t i = begin; i < end; ++i) {
        word += characters[i];
    }
    return word;
}

} // namespace

MandarinJiebaHmm::MandarinJiebaHmm(MandarinJiebaHmmTables tables) : tables_(std::move(tables)) {}

std::vector<std::string> MandarinJiebaHmm::segment(std::string_view text) const {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(text);
    const std::size_t count = characters.size();
    // The steps below read scores[0] and tags[count - 1], which an empty text does not have.
    if (count < 2) {
        return characters;
    }
    const auto emission = [&](std::size_t index) -> const Row& {
        const auto entry = tables_.emit().find(characters[index]);
        return entry == tables_.emit().end() ? unknownCharacter : entry->second;
    };
    const Row& start = tables_.start();
    const auto& trans = tables_.trans();

    // Sums need double: two unknown characters already reach about -6.28e38, which is beyond the
    // range of float.
    std::vector<Row> scores(
        count, Row{negativeInfinity, negativeInfinity, negativeInfinity, negativeInfinity});
    std::vector<std::array<int, 4>> backPointers(count, std::array<int, 4>{});
    const Row& first = emission(0);
    for (const JiebaHmmState state : allJiebaHmmStates) {
        const int s = toRawValue(state);
        // A text cannot open in the middle or at the end of a word, so those two states stay at
        // negative infinity.
        if (state == JiebaHmmState::begin || state == JiebaHmmState::single) {
            scores[0][s] = start[s] + first[s];
        }
        backPointers[0][s] = s;
    }
    for (std::size_t t = 1; t < count; ++t) {
        const Row& emitted = emission(t);
        for (int s = 0; s < 4; ++s) {
            double best = negativeInfinity;
            // Preset so that a state whose predecessors are all impossible still points back to an
            // allowed one.
            int bestPrevious = allowedPredecessors[s][0];
            for (const int previous : allowedPredecessors[s]) {
                const double score = emitted[s] + (scores[t - 1][previous] + trans[previous][s]);
                if (best < score) {
                    best = score;
                    bestPrevious = previous;
                }
            }
            scores[t][s] = best;
            backPointers[t][s] = bestPrevious;
        }
    }

    const int single = toRawValue(JiebaHmmState::single);
    const int end = toRawValue(JiebaHmmState::end);
    std::vector<int> tags(count);
    // The text has to finish a word, so only the two closing states compete for the last
    // character.
    tags[count - 1] = scores[count - 1][single] > scores[count - 1][end] ? single : end;
    // backPointers[i] names the tag of character i - 1, so the walk ends at index 1 and row 0 is
    // not consulted.
    for (std::size_t i = count - 1; i > 0; --i) {
        tags[i - 1] = backPointers[i][tags[i]];
    }

    std::vector<std::string> words;
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Tags begin, end, single over three characters give two words: characters 0 and 1 joined,
        // then character 2.
        if (tags[i] == end || tags[i] == single) {
            words.push_back(joined(characters, wordStart, i + 1));
            wordStart = i + 1;
        }
    }
    if (wordStart < count) {
        words.push_back(joined(characters, wordStart, count));
    }
    return words;
}

} // namespace kestrune
