#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"
#include "VelmoraCore/Engines/Whisper/WhisperChunkPlan.h"
#include "VelmoraCore/Engines/Whisper/WhisperSpeechChunkingConfiguration.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// Which stretches of a recording the Whisper decoder sees, one window at a
// time, and how the windows' results are joined again. Pure computation: no
// state, no input or output, callable from any thread.
namespace velmora::WhisperChunkingSupport {

// The fixed plan: windows of 240 s overlapping by 15 s, for recordings longer
// than 270 s.
inline constexpr double chunkDuration = 240.0;
inline constexpr double overlapDuration = 15.0;
inline constexpr double chunkThreshold = 270.0;

struct MergedTranscription {
    QString text;
    QList<TranscriptionSegment> segments;

    bool operator==(const MergedTranscription&) const = default;
};

// True when the recording is strictly longer than 270 s.
bool shouldUseChunking(qint64 sampleCount, double sampleRate);

// Windows of 240 s every 225 s until the next start reaches the end (so the
// last window may lie wholly inside the overlap of the one before).
std::vector<WhisperChunkPlan> chunkPlan(qint64 sampleCount, double sampleRate);

// The stretches with speech, found from frame energy against a threshold set
// by the loudest sample, bridged over short gaps, padded, merged where they
// touch and split where longer than the maximum window. Empty when nothing is
// louder than the floor or no stretch is long enough. Reads each sample once.
std::vector<WhisperChunkPlan>
speechAwareChunkPlan(std::span<const float> samples, double sampleRate,
                     const WhisperSpeechChunkingConfiguration& configuration = {});

// The plan the local engine follows: speech-aware when the profile asks for
// it (even when that plan is empty), else the fixed plan above 270 s, else one
// window over everything.
std::vector<WhisperChunkPlan>
transcriptionPlan(std::span<const float> samples, double sampleRate,
                  const std::optional<TranscriptionReprocessProfile>& reprocessProfile,
                  const WhisperSpeechChunkingConfiguration& speechConfiguration = {});

// Appends the text of a later window without repeating the words (up to 20)
// that both windows heard; the previous wording of the overlap wins. Callers
// pass a non-empty previous text.
QString mergeOverlappingText(const QString& previous, const QString& current);

// Joins the timed segments of the accumulated transcription and of a later
// window that starts at overlapStart, cutting in the middle of the overlap.
MergedTranscription mergeChunkedTranscription(const QList<TranscriptionSegment>& previous,
                                              const QList<TranscriptionSegment>& current,
                                              double overlapStart, double overlapDuration);

} // namespace velmora::WhisperChunkingSupport
