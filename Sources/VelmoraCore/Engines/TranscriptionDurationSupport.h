#pragma once

// Which duration a recording is stored with.
namespace velmora::TranscriptionDurationSupport {

// The duration measured from the audio file when above zero, else the one
// the engine reported when above zero, else 0. Negative inputs count as zero.
double recordedAudioDuration(double engineReportedDuration, double validatedDuration);

} // namespace velmora::TranscriptionDurationSupport
