/*
 * Turns recognized token ids into text, per-token timings and one overall confidence, and strips
 * tokens that a new chunk repeats from the previous one. Text and timings both look pieces up in
 * the shared vocabulary, but they treat an unknown id differently. Timings are computed in encoder
 * frames, shifted by an emission delay, and converted to seconds last. Removing duplicates works
 * on ids alone and needs no vocabulary.
 */
#include "TokenPostProcessor.h"

#include "Kestrune/ASR/Parakeet/Chunking/SequenceMatcher.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/IntegerText.h"
#include "Kestrune/Shared/Text/SentencePieceText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace kestrune {
namespace {

constexpr double secondsPerFrame = ASRConstants::secondsPerEncoderFrame;
constexpr std::int64_t maxSearchLength = 15;

// Read from the environment on each call, so a change applies to the next batch of timings. Text
// that is not a decimal integer falls back to the default.
std::int64_t emissionDelayFrames() {
    const char* value = std::getenv(TokenPostProcessor::emissionDelayVariable);
    if (value == nullptr) {
        return TokenPostProcessor::defaultEmissionDelayFrames;
    }
    return IntegerText::signedDecimal(value).value_or(
        TokenPostProcessor::defaultEmissionDelayFrames);
}

// timestamp − delay, held at the ends of the 64-bit range when the
// difference would leave it.
std::int64_t delayedFrame(std::int64_t timestamp, std::int64_t delay) {
    std::int64_t frame = 0;
    if (__builtin_sub_overflow(timestamp, delay, &frame)) {
        // Subtracting a negative delay can only overflow upwards and a positive one only
        // downwards, so the sign of the delay picks the end.
        return delay < 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return frame;
}

double frameStartSeconds(std::int64_t frame) {
    // A token emitted earlier than the delay would start before the audio: timestamp 1 with delay
    // 3 gives frame -2, which is held at 0 seconds.
    return double(std::max<std::int64_t>(frame, 0)) * secondsPerFrame;
}

// Keeps the four values of one token together, so that sorting by timestamp cannot separate them.
struct TimingEntry {
    std::int64_t tokenId;
    std::int64_t timestamp;
    float confidence;
    std::int64_t duration;
};

bool isPunctuationToken(std::int64_t tokenId) {
    return std::ranges::find(ASRConstants::punctuationTokens, tokenId) !=
           ASRConstants::punctuationTokens.end();
}

// Copies what remains after the first count tokens. A count beyond the end gives an empty list,
// and a negative one drops nothing.
std::vector<std::int64_t> dropFirst(std::span<const std::int64_t> tokens, std::int64_t count) {
    const auto skipped =
        std::size_t(std::clamp<std::int64_t>(count, 0, std::int64_t(tokens.size())));
    return {tokens.begin() + std::ptrdiff_t(skipped), tokens.end()};
}

} // namespace

TokenPostProcessor::TokenPostProcessor(TdtVocabulary vocabulary, ASRConfig config)
    : vocabulary_(std::make_shared<const TdtVocabulary>(std::move(vocabulary)))
    , config_(std::move(config))
    , logger_(std::string(LoggerCategories::asrManager)) {}

// The returned pointer refers into the vocabulary, so it must not outlive it; null means the id is
// unknown.
const std::string* TokenPostProcessor::piece(std::int64_t tokenId) const {
    // The vocabulary is looked up by int. Without this check a 64-bit id such as 4294967297 would
    // be narrowed to 1 and return another token's piece.
    if (tokenId < std::numeric_limits<int>::min() || tokenId > std::numeric_limits<int>::max()) {
        return nullptr;
    }
    const auto found = vocabulary_->find(int(tokenId));
    return found == vocabulary_->end() ? nullptr : &found->second;
}

std::string TokenPostProcessor::convertTokensToText(std::span<const std::int64_t> tokenIds) const {
    std::string joined;
    for (const std::int64_t tokenId : tokenIds) {
        if (const std::string* text = piece(tokenId)) {
            joined += *text;
        }
    }
    return UnicodeText::trimmed(SentencePieceText::withWordBoundariesAsSpaces(joined),
                                UnicodeText::isBlank);
}

std::vector<TokenTiming> TokenPostProcessor::createTokenTimings(
    std::span<const std::int64_t> tokenIds, std::span<const std::int64_t> timestamps,
    std::span<const float> confidences, std::span<const std::int64_t> tokenDurations) const {
    const std::size_t count = tokenIds.size();
    // Timestamps and confidences must match the ids one to one; otherwise the result is an empty
    // list, not an error.
    if (count == 0 || timestamps.size() != count || confidences.size() != count) {
        return {};
    }
    const bool hasDurations = !tokenDurations.empty();
    // Durations may differ in length from the ids: five tokens with three durations yield three
    // timings, and surplus durations are ignored.
    const std::size_t paired = hasDurations ? std::min(count, tokenDurations.size()) : count;
    std::vector<TimingEntry> entries;
    entries.reserve(paired);
    for (std::size_t index = 0; index < paired; ++index) {
        entries.push_back({tokenIds[index], timestamps[index], confidences[index],
                           hasDurations ? tokenDurations[index] : 0});
    }
    // The end of a token may come from its successor's start, which needs time order. A stable
    // sort keeps tokens of the same frame in the order they were given.
    std::ranges::stable_sort(entries, std::less{}, &TimingEntry::timestamp);

    const std::int64_t delay = emissionDelayFrames();
    std::vector<TokenTiming> timings;
    timings.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const TimingEntry& entry = entries[index];
        const double start = frameStartSeconds(delayedFrame(entry.timestamp, delay));
        double end = 0;
        // A duration of at least one frame decides the end. Otherwise the token lasts until the
        // next one starts, but for at least one frame: with no delay, timestamps 10 and 14 make
        // the first span four frames, while 10 and 10 give it one frame that overlaps its
        // neighbour. The last token gets one frame.
        if (hasDurations && entry.duration >= 1) {
            end = start + std::max(double(entry.duration) * secondsPerFrame, secondsPerFrame);
        } else if (index + 1 < entries.size()) {
            const double nextStart =
                frameStartSeconds(delayedFrame(entries[index + 1].timestamp, delay));
            end = std::max(nextStart, start + secondsPerFrame);
        } else {
            end = start + secondsPerFrame;
        }
        end = std::max(end, start + 0.001);

        const std::string* text = piece(entry.tokenId);
        // An unknown id keeps its entry under a placeholder such as "token_42", whereas
        // convertTokensToText() skips it. The leading space of a word-initial piece is not
        // trimmed, so word boundaries stay visible.
        timings.push_back({text != nullptr ? SentencePieceText::withWordBoundariesAsSpaces(*text)
                                           : "token_" + std::to_string(entry.tokenId),
                           entry.tokenId, start, end, entry.confidence});
    }
    return timings;
}

float TokenPostProcessor::calculateConfidence(std::int64_t tokenCount, bool isEmpty,
                                              std::span<const float> tokenConfidences) const {
    if (isEmpty) {
        return ASRConstants::minConfidence;
    }
    // The size check also guards the division, since a non-empty list of equal size means
    // tokenCount is at least 1. Missing confidences and a differing count both end in the 0.5
    // fallback below.
    if (!tokenConfidences.empty() && std::int64_t(tokenConfidences.size()) == tokenCount) {
        float sum = 0;
        for (const float confidence : tokenConfidences) {
            sum += confidence;
        }
        const float mean = sum / float(tokenCount);
        return std::clamp(mean, ASRConstants::minConfidence, ASRConstants::maxConfidence);
    }
    logger_.warning("Expected token confidences but got none - this should not happen");
    return 0.5F;
}

// Tries the cheapest explanation first: a repeated punctuation mark, then an overlap at the seam,
// then a repeat a little further in. The returned count covers everything taken from the front of
// current, so the caller can skip the same number of entries in lists parallel to it.
TokenPostProcessor::DeduplicatedTokens
TokenPostProcessor::removeDuplicateTokenSequence(std::span<const std::int64_t> previous,
                                                 std::span<const std::int64_t> current,
                                                 std::int64_t maxOverlap) const {
    std::span<const std::int64_t> work = current;
    std::int64_t removed = 0;
    if (!previous.empty() && !current.empty() && previous.back() == current.front() &&
        isPunctuationToken(current.front())) {
        // Both searches below see current without this mark, and removed carries it into whichever
        // result is returned.
        work = work.subspan(1);
        removed = 1;
    }

    const std::equal_to<std::int64_t> sameToken;
    if (const std::optional<SequenceMatch> overlap =
            SequenceMatcher::findSuffixPrefixMatch(previous, work, maxOverlap, sameToken)) {
        logger_.debug("Found exact suffix-prefix overlap of length " +
                      std::to_string(overlap->length));
        // With previous 5 6 7 and current 6 7 8, the overlap is 2 long, so 8 remains and 2 are
        // reported removed.
        return {dropFirst(work, overlap->length), removed + overlap->length};
    }

    const std::int64_t boundarySearch = config_.tdtConfig.boundarySearchFrames;
    const std::int64_t searchLength = std::min(std::int64_t(previous.size()), maxSearchLength);
    const std::optional<SequenceMatch> repeated = SequenceMatcher::findBoundedSubstringMatch(
        previous, work, searchLength, boundarySearch, sameToken);
    if (!repeated) {
        return {dropFirst(work, 0), removed};
    }
    logger_.debug("Found duplicate sequence length=" + std::to_string(repeated->length) +
                  " at currStart=" + std::to_string(repeated->rightStartIndex) +
                  " (boundarySearch=" + std::to_string(boundarySearch) + ")");
    // Tokens ahead of the repeated run are dropped with it: a match of length 3 starting at index
    // 2 removes 5 tokens, or 6 if a punctuation mark went first.
    const std::int64_t skipped = repeated->rightStartIndex + repeated->length;
    return {dropFirst(work, skipped), removed + skipped};
}

} // namespace kestrune
