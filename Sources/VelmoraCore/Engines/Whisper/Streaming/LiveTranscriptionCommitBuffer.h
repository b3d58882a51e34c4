#pragma once

#include "VelmoraCore/Engines/Whisper/Streaming/LiveSpeechSegment.h"
#include "VelmoraCore/Engines/Whisper/WhisperSpeechChunkingConfiguration.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace velmora {

// The audio and text state of live transcription that commits each stretch of
// speech once: it holds the uncommitted tail of the recording, hands out only
// speech segments that end at least the commit lag before the live edge
// (forcing one out when the uncommitted audio passes the cap), and joins each
// committed text onto the transcript. Used from one thread at a time.
class LiveTranscriptionCommitBuffer {
public:
    struct Configuration {
        // Samples per second.
        qint64 sampleRate = 0;
        WhisperSpeechChunkingConfiguration speechConfiguration;
        // Seconds a segment must end before the live edge to be handed out.
        double commitLag = 0.0;
        // Most uncommitted audio (seconds) held before a segment is forced.
        double maxUncommitted = 0.0;

        bool operator==(const Configuration&) const = default;
    };

    // Throws std::invalid_argument when commitLag or maxUncommitted in samples
    // is not finite or does not fit a 64-bit count.
    explicit LiveTranscriptionCommitBuffer(const Configuration& configuration);

    const Configuration& configuration() const { return configuration_; }
    const QString& confirmedText() const { return confirmedText_; }

    void append(std::span<const float> samples);

    // Cuts out and removes the segments that are ready, in order; silence
    // before and between them goes too, the last commit lag always stays.
    std::vector<LiveSpeechSegment> drainReadySegments();

    // Cuts all remaining speech into one last segment and empties the buffer.
    std::optional<LiveSpeechSegment> flushTail();

    // Joins the trimmed text onto the transcript, dropping the words its start
    // repeats from the transcript's end; blank text changes nothing.
    void commit(const QString& text);
    void commit(const QString& text, const LiveSpeechSegment& segment);

    // Forgets the audio, the transcript and the segment numbering; the
    // configuration stays.
    void reset();

private:
    LiveSpeechSegment makeSegment(qint64 start, qint64 end);
    void dropFront(qint64 count);

    Configuration configuration_;
    qint64 sampleRate_;
    qint64 commitLagSamples_;
    qint64 maxUncommittedSamples_;
    std::vector<float> buffer_;
    qint64 committedSampleCount_ = 0;
    qint64 nextSegmentID_ = 0;
    QString confirmedText_;
};

} // namespace velmora
