/*
 * Keeps a sliding window over live audio: append() adds at the back, and drainReadySegments() and
 * flushTail() cut segments out and drop what they have passed from the front. Chunk offsets count
 * from the front of the buffer, and committedSampleCount_, the total dropped so far, turns them
 * into stream positions. The transcript is separate state: cutting a segment adds no text, so the
 * caller passes each decoded text to commit(), in segment order.
 */
#include "LiveTranscriptionCommitBuffer.h"

#include "VelmoraCore/Engines/Whisper/WhisperChunkingSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

// seconds × rate cut toward zero; refuses what no sample count can hold.
qint64 samplesIn(double seconds, qint64 sampleRate, const char* field) {
    const double product = seconds * static_cast<double>(sampleRate);
    // 2^63 is exactly representable; every double below it fits a qint64.
    constexpr double limit = 9223372036854775808.0;
    // Converting an out-of-range or NaN double to qint64 is undefined behaviour, so the check has
    // to come before the cast.
    if (!std::isfinite(product) || product >= limit || product <= -limit) {
        throw std::invalid_argument(std::string("LiveTranscriptionCommitBuffer: ") + field +
                                    " does not give a sample count");
    }
    return static_cast<qint64>(product);
}

} // namespace

// Both sample counts use sampleRate_, which must therefore stay declared before them. At 16000 Hz
// a lag of 1.5 s gives 24000 samples. A negative lag becomes 0 and the cap is at least 1, while
// configuration_ keeps the values as given.
LiveTranscriptionCommitBuffer::LiveTranscriptionCommitBuffer(const Configuration& configuration)
    : configuration_(configuration)
    , sampleRate_(std::max<qint64>(configuration.sampleRate, 1))
    , commitLagSamples_(
          std::max<qint64>(samplesIn(configuration.commitLag, sampleRate_, "commitLag"), 0))
    , maxUncommittedSamples_(std::max<qint64>(
          samplesIn(configuration.maxUncommitted, sampleRate_, "maxUncommitted"), 1)) {}

void LiveTranscriptionCommitBuffer::append(std::span<const float> samples) {
    buffer_.insert(buffer_.end(), samples.begin(), samples.end());
}

std::vector<LiveSpeechSegment> LiveTranscriptionCommitBuffer::drainReadySegments() {
    const auto total = static_cast<qint64>(buffer_.size());
    if (total == 0) {
        return {};
    }
    // With 60000 samples held and a lag of 24000, only the first 36000 may leave; a buffer no
    // longer than the lag yields nothing.
    const qint64 readyEnd = total - commitLagSamples_;
    if (readyEnd < 1) {
        return {};
    }

    std::vector<WhisperChunkPlan> candidates;
    // Up to the cap, speech detection picks the cuts. Beyond it, everything up to readyEnd goes
    // out as one segment without looking for speech, so that unbroken talk cannot hold the buffer
    // back.
    if (total <= maxUncommittedSamples_) {
        const auto plan = WhisperChunkingSupport::speechAwareChunkPlan(
            buffer_, static_cast<double>(sampleRate_), configuration_.speechConfiguration);
        std::copy_if(plan.begin(), plan.end(), std::back_inserter(candidates),
                     [readyEnd](const WhisperChunkPlan& chunk) {
                         // A chunk that crosses readyEnd is left out whole, not cut, since audio
                         // still to come may change where it ends.
                         return chunk.offsetSamples + chunk.lengthSamples <= readyEnd;
                     });
        // The buffer is left untouched here, so silence also piles up until a later segment or the
        // cap removes it.
        if (candidates.empty()) {
            return {};
        }
    } else {
        candidates.push_back({0, readyEnd});
    }
    // Segment numbers are given out in the loop below, so sorting first makes them follow stream
    // order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.offsetSamples < b.offsetSamples;
    });

    std::vector<LiveSpeechSegment> segments;
    qint64 largestEnd = 0;
    for (const auto& chunk : candidates) {
        const qint64 start = std::max<qint64>(chunk.offsetSamples, 0);
        const qint64 end = std::min(chunk.offsetSamples + chunk.lengthSamples, readyEnd);
        if (end > start) {
            // Segments are cut before anything is dropped, because the offsets refer to the
            // present front of the buffer.
            segments.push_back(makeSegment(start, end));
            largestEnd = std::max(largestEnd, end);
        }
    }
    if (!segments.empty()) {
        // largestEnd never exceeds readyEnd, so the lag remains. With 20000 samples already
        // dropped, chunks at 1000–5000 and 7000–12000 get stream offsets 21000 and 27000; then
        // 12000 are dropped and the count becomes 32000.
        dropFront(largestEnd);
    }
    return segments;
}

std::optional<LiveSpeechSegment> LiveTranscriptionCommitBuffer::flushTail() {
    if (buffer_.empty()) {
        return std::nullopt;
    }
    const auto total = static_cast<qint64>(buffer_.size());
    const auto plan = WhisperChunkingSupport::speechAwareChunkPlan(
        buffer_, static_cast<double>(sampleRate_), configuration_.speechConfiguration);
    if (!plan.empty()) {
        // One segment spans from the first chunk's start to the last chunk's end, pauses between
        // them included. Neither lag nor cap applies, as this is for the end of the audio.
        const qint64 start = std::clamp<qint64>(plan.front().offsetSamples, 0, total);
        const qint64 end = std::min(plan.back().offsetSamples + plan.back().lengthSamples, total);
        if (end > start) {
            LiveSpeechSegment segment = makeSegment(start, end);
            // The silence after the last chunk leaves with it, so later
            // segments still carry their true position in the stream.
            dropFront(total);
            return segment;
        }
    }
    // Audio without speech is discarded but still counted, which keeps later offsets true.
    dropFront(total);
    return std::nullopt;
}

void LiveTranscriptionCommitBuffer::commit(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    // The first text is stored as it is; later ones are merged with the end of the transcript, so
    // the result depends on the order of the calls.
    confirmedText_ = confirmedText_.isEmpty()
                         ? trimmed
                         : WhisperChunkingSupport::mergeOverlappingText(confirmedText_, trimmed);
}

// The segment is ignored; nothing checks that its number follows the last one committed.
void LiveTranscriptionCommitBuffer::commit(const QString& text,
                                           const LiveSpeechSegment& /*segment*/) {
    commit(text);
}

// Numbers and offsets start again from 0, so a segment cut before the reset can share its id with
// a later one.
void LiveTranscriptionCommitBuffer::reset() {
    buffer_.clear();
    committedSampleCount_ = 0;
    nextSegmentID_ = 0;
    confirmedText_.clear();
}

// Each call uses up a number and copies the samples, so the segment stays valid after the buffer
// is trimmed. Needs 0 <= start <= end <= buffer size.
LiveSpeechSegment LiveTranscriptionCommitBuffer::makeSegment(qint64 start, qint64 end) {
    return LiveSpeechSegment{nextSegmentID_++, committedSampleCount_ + start, sampleRate_,
                             std::vector<float>(buffer_.begin() + start, buffer_.begin() + end)};
}

// Erasing and counting belong together: removing samples without adding to the count would shift
// every later offset. count must lie between 0 and the buffer size.
void LiveTranscriptionCommitBuffer::dropFront(qint64 count) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + count);
    committedSampleCount_ += count;
}

} // namespace velmora
