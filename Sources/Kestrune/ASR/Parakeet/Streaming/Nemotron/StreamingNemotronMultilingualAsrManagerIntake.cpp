/*
 * Buffers incoming audio, cuts it into fixed-size chunks for processStreamChunk, and turns the
 * accumulated tokens into text. pending_ holds the samples and audioBufferOffset_ marks how many
 * at its front are already decoded, so the two have to change in step. process() handles whole
 * chunks and leaves the remainder buffered; finish() pads that remainder with silence, decodes it,
 * and hands over the transcript while clearing the tokens. The stream generation is read before a
 * chunk starts, so a reset during the chunk keeps old results and offsets out of the new stream.
 */
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "StreamingNemotronMultilingualAsrManager.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

// The decoded front of the buffer is dropped once it passes this many
// chunks.
constexpr std::size_t compactionChunks = 16;

// One mel frame per 160 samples at 16 kHz.
constexpr std::int64_t samplesPerMelFrame = 160;

// Compared with the last grapheme cluster of a transcript. The ideographic and full-width marks
// are listed so that text ending in one of them does not get a second mark.
constexpr std::array<std::string_view, 7> terminalPunctuation{
    ".", "!", "?", "\u3002", "\uFF01", "\uFF1F", "\u2026",
};

// One joined model is enough on its own, whereas the separate decoder and joint count only as a
// pair.
bool hasDecodePath(const StreamingNemotronMultilingualAsrManager::Models& models) {
    return models.decoderJoint || models.decoderJointNoEncProj || models.decoderJointArgmax ||
           (models.decoder && models.joint);
}

} // namespace

// With 56 mel frames per chunk this gives 56 * 160 = 8960 samples.
std::size_t StreamingNemotronMultilingualAsrManager::chunkSampleCount() const {
    const std::lock_guard lock(stateMutex_);
    return static_cast<std::size_t>(config_.chunkMelFrames * samplesPerMelFrame);
}

// Only buffers the converted audio; it is decoded by a later process() or finish().
void StreamingNemotronMultilingualAsrManager::appendAudio(const AudioPCMBuffer& buffer) {
    pending_.appendConverted(buffer, audioConverter_);
}

std::string StreamingNemotronMultilingualAsrManager::process(const AudioPCMBuffer& buffer) {
    const std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    return process(samples);
}

// Decodes every whole chunk that is buffered. The returned string is empty on each path; text
// arrives through the partial callback, getPartialTranscript() or finish().
std::string StreamingNemotronMultilingualAsrManager::process(std::span<const float> samples) {
    {
        const std::lock_guard lock(stateMutex_);
        if (!models_.preprocessor || !models_.encoder || !hasDecodePath(models_)) {
            throw ASRError(ASRError::Case::notInitialized);
        }
    }
    pending_.append(samples);
    const std::size_t length = chunkSampleCount();
    // A zero length would never move the read position forward, so the loop must not be entered.
    if (length == 0) {
        return {};
    }
    while (true) {
        // A chunk and, when already buffered, the one after it. The read
        // position moves only once a chunk was decoded, so a failing one is
        // offered again by the next call; the decoded front is dropped only
        // every 16 chunks, bounding both copying and memory.
        const ReadPosition position = readPosition();
        std::optional<std::vector<float>> chunk = pending_.copyRange(position.offset, length);
        if (!chunk) {
            return {};
        }
        // With an offset and a length of 8960, the chunk is samples 8960 to 17919 and the one
        // offered for staging starts at 17920. If that one is not complete yet, nothing is staged.
        if (!processStreamChunk(position.generation, *chunk,
                                pending_.copyRange(position.offset + length, length))) {
            // A reset came in between; what it left buffered waits for the
            // next call.
            return {};
        }
        // A reset during the chunk has already moved the read position to
        // the new stream's start.
        storeIfSameStream(position.generation, [this, length] {
            audioBufferOffset_ += length;
            // With a length of 8960 the limit is 143360. Sixteen chunks reach it without passing
            // it; the seventeenth makes 152320, so that front is dropped and the offset returns to
            // 0.
            if (audioBufferOffset_ > compactionChunks * length) {
                pending_.dropFront(audioBufferOffset_);
                audioBufferOffset_ = 0;
            }
        });
    }
}

std::size_t StreamingNemotronMultilingualAsrManager::readOffset() const {
    const std::lock_guard lock(stateMutex_);
    return audioBufferOffset_;
}

StreamingNemotronMultilingualAsrManager::ReadPosition
StreamingNemotronMultilingualAsrManager::readPosition() const {
    const std::lock_guard lock(stateMutex_);
    return {audioBufferOffset_, streamGeneration_};
}

std::uint64_t StreamingNemotronMultilingualAsrManager::streamGeneration() const {
    const std::lock_guard lock(stateMutex_);
    return streamGeneration_;
}

// The offset and the count are read separately, so a change in between can leave the count
// smaller; the comparison then gives 0 instead of an unsigned wrap. Otherwise 20000 samples with
// an offset of 17920 leave 2080.
std::size_t StreamingNemotronMultilingualAsrManager::bufferedSampleCount() const {
    const std::size_t offset = readOffset();
    const std::size_t count = pending_.count();
    return count > offset ? count - offset : 0;
}

// Decodes what is left, builds the final text and moves the token data into the lastFinish fields.
// If the last chunk throws, the tokens are not cleared.
std::string StreamingNemotronMultilingualAsrManager::finish() {
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    {
        const std::lock_guard lock(stateMutex_);
        if (!models_.preprocessor || !models_.encoder || !hasDecodePath(models_) || !tokenizer_) {
            throw ASRError(ASRError::Case::notInitialized);
        }
        // The shared pointer keeps the tokenizer alive for the decode below, which runs without
        // the lock.
        tokenizer = tokenizer_;
    }
    const std::size_t length = chunkSampleCount();
    if (bufferedSampleCount() >= 1) {
        // Read before the buffer is emptied, so that a reset after this point is noticed and the
        // old tail is not put back into the new stream.
        const std::uint64_t generation = streamGeneration();
        std::vector<float> tail = pending_.takeAll();
        {
            const std::lock_guard lock(stateMutex_);
            // takeAll also returns the part already decoded, which must go or it would be
            // transcribed twice. The minimum keeps the erase within the vector if the offset is
            // larger.
            tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(audioBufferOffset_, tail.size())));
            audioBufferOffset_ = 0;
        }
        // The models get chunks of one fixed length: a tail of 2080 samples gains 6880 zeros to
        // reach 8960.
        if (tail.size() < length) {
            tail.resize(length, 0.0F);
        }
        // The padded tail stays for another try, unless a reset has dropped
        // its stream meanwhile.
        const auto keepTail = [this, generation, &tail] {
            // The offset is already 0 here, so the restored tail is read from its first sample
            // next time.
            storeIfSameStream(generation,
                              [this, &tail] { pending_.restoreFront(std::move(tail)); });
        };
        bool taken = false;
        try {
            taken = processStreamChunk(generation, std::span<const float>(tail.data(), length),
                                       std::nullopt);
        } catch (...) {
            keepTail();
            throw;
        }
        if (!taken) {
            keepTail();
        }
    }
    std::vector<std::int64_t> ids;
    {
        const std::lock_guard lock(stateMutex_);
        // Read after the tail was processed, so its tokens are included.
        ids = accumulatedTokenIds_;
    }
    NemotronMultilingualDecoded decoded = tokenizer->decode(ids);
    std::optional<std::string> language;
    bool tidy = false;
    {
        const std::lock_guard lock(stateMutex_);
        // A language found while decoding chunks takes precedence; the one from the whole text
        // only fills the gap.
        if (!firstDetectedLanguage_) {
            firstDetectedLanguage_ = decoded.detectedLanguage;
        }
        language = firstDetectedLanguage_;
        lastFinishTokenCount_ = static_cast<std::int64_t>(accumulatedTokenIds_.size());
        lastFinishDetectedLanguage_ = language;
        lastFinishProcessedChunks_ = processedChunks_;
        lastFinishTokenTimings_ = std::move(accumulatedTokenTimings_);
        // A moved-from vector has an unspecified content, so clearing it is what guarantees an
        // empty list.
        accumulatedTokenTimings_.clear();
        accumulatedTokenIds_.clear();
        tidy = appendTerminalPunctuation_;
    }
    if (tidy) {
        return tidyTerminalPunctuation(decoded.text, language);
    }
    // A member of a local object is not moved implicitly on return, hence the explicit move.
    return std::move(decoded.text);
}

StreamingNemotronMultilingualAsrManager::FinishResult
StreamingNemotronMultilingualAsrManager::finishWithTokenTimings() {
    std::string text = finish();
    return {std::move(text), lastFinishTokenTimings()};
}

// Reports the figures saved by the latest finish(), not those of the audio being processed now.
StreamingNemotronMultilingualAsrManager::DecodeStats
StreamingNemotronMultilingualAsrManager::lastDecodeStats() const {
    const std::lock_guard lock(stateMutex_);
    return {lastFinishTokenCount_, lastFinishDetectedLanguage_, lastFinishProcessedChunks_};
}

// Decodes the tokens so far without clearing them, and returns an empty string rather than
// throwing when there is no tokenizer. It may also set the detected language that finish() later
// reports.
std::string StreamingNemotronMultilingualAsrManager::getPartialTranscript() {
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    std::vector<std::int64_t> ids;
    {
        const std::lock_guard lock(stateMutex_);
        if (!tokenizer_) {
            return {};
        }
        tokenizer = tokenizer_;
        ids = accumulatedTokenIds_;
    }
    NemotronMultilingualDecoded decoded = tokenizer->decode(ids);
    const std::lock_guard lock(stateMutex_);
    if (!firstDetectedLanguage_) {
        firstDetectedLanguage_ = decoded.detectedLanguage;
    }
    return std::move(decoded.text);
}

// Trims the text, capitalises its start and closes it with a mark if it has none: " hello world"
// becomes "Hello world.", and "ok?" becomes "Ok?". Text of whitespace alone comes back unchanged.
std::string StreamingNemotronMultilingualAsrManager::tidyTerminalPunctuation(
    std::string_view text, const std::optional<std::string>& language) {
    const std::string trimmed = UnicodeText::trimmed(text, UnicodeText::isWhitespaceOrNewline);
    if (trimmed.empty()) {
        return std::string(text);
    }
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(trimmed);
    std::string result = UnicodeText::uppercased(characters.front());
    // The rest starts after the byte length of the original first cluster, since its uppercase
    // form may have a different length.
    result += std::string_view(trimmed).substr(characters.front().size());
    for (const std::string_view mark : terminalPunctuation) {
        if (characters.back() == mark) {
            return result;
        }
    }
    // Matching by prefix also covers codes with a region, such as "zh-CN". Without a language the
    // ASCII full stop is used.
    const bool ideographic =
        language && (language->starts_with("zh") || language->starts_with("ja"));
    result += ideographic ? "\u3002" : ".";
    return result;
}

} // namespace kestrune
