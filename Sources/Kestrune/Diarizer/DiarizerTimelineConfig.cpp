/*
 * Builds and checks the settings of a diarizer timeline. Pads and minimum lengths are stored as
 * frame counts; their values in seconds are computed on each read and converted back to frames on
 * each set. Both directions use the current frameDurationSeconds, so changing that field later
 * leaves the counts alone but changes the seconds they stand for. Both constructors end up in the
 * frame-based one, which validates.
 */
#include "DiarizerTimelineConfig.h"

#include "DiarizerFrameRounding.h"

#include <stdexcept>
#include <string>

namespace kestrune {

DiarizerTimelineConfig::DiarizerTimelineConfig(const FrameSettings& settings)
    : numSpeakers(settings.numSpeakers.value_or(defaultNumSpeakers))
    , frameDurationSeconds(settings.frameDurationSeconds.value_or(defaultFrameDurationSeconds))
    , onsetThreshold(settings.onsetThreshold)
    , offsetThreshold(settings.offsetThreshold)
    , onsetPadFrames(settings.onsetPadFrames)
    , offsetPadFrames(settings.offsetPadFrames)
    , minFramesOn(settings.minFramesOn)
    , minFramesOff(settings.minFramesOff)
    , maxStoredFrames(settings.maxStoredFrames)
    , activityType(settings.activityType)
    , storeSegments(settings.storeSegments) {
    // Runs once all fields are set; a throw here means no config object comes into being.
    validate();
}

// The four lengths are left out of the delegated settings because converting them needs
// frameDurationSeconds, which may come from the default. The setters in the body can rely on it,
// since the delegated constructor has finished by then.
DiarizerTimelineConfig::DiarizerTimelineConfig(const DurationSettings& settings)
    : DiarizerTimelineConfig(FrameSettings{
          .numSpeakers = settings.numSpeakers,
          .frameDurationSeconds = settings.frameDurationSeconds,
          .onsetThreshold = settings.onsetThreshold,
          .offsetThreshold = settings.offsetThreshold,
          .activityType = settings.activityType,
          .maxStoredFrames = settings.maxStoredFrames,
          .storeSegments = settings.storeSegments,
      }) {
    setOnsetPadSeconds(settings.onsetPadSeconds);
    setOffsetPadSeconds(settings.offsetPadSeconds);
    setMinDurationOn(settings.minDurationOn);
    setMinDurationOff(settings.minDurationOff);
}

DiarizerTimelineConfig DiarizerTimelineConfig::defaultConfig(int numSpeakers,
                                                             float frameDurationSeconds) {
    return DiarizerTimelineConfig(
        FrameSettings{.numSpeakers = numSpeakers, .frameDurationSeconds = frameDurationSeconds});
}

DiarizerTimelineConfig DiarizerTimelineConfig::sortformerDefault() {
    // With 0.08 s frames, a pad of 5 frames reads back as 0.4 s.
    return defaultConfig(4, 0.08f);
}

float DiarizerTimelineConfig::onsetPadSeconds() const noexcept {
    return secondsForFrames(onsetPadFrames);
}

void DiarizerTimelineConfig::setOnsetPadSeconds(float seconds) {
    onsetPadFrames = framesForSeconds(seconds, frameDurationSeconds);
}

float DiarizerTimelineConfig::offsetPadSeconds() const noexcept {
    return secondsForFrames(offsetPadFrames);
}

void DiarizerTimelineConfig::setOffsetPadSeconds(float seconds) {
    offsetPadFrames = framesForSeconds(seconds, frameDurationSeconds);
}

float DiarizerTimelineConfig::minDurationOn() const noexcept {
    return secondsForFrames(minFramesOn);
}

void DiarizerTimelineConfig::setMinDurationOn(float seconds) {
    minFramesOn = framesForSeconds(seconds, frameDurationSeconds);
}

float DiarizerTimelineConfig::minDurationOff() const noexcept {
    return secondsForFrames(minFramesOff);
}

void DiarizerTimelineConfig::setMinDurationOff(float seconds) {
    minFramesOff = framesForSeconds(seconds, frameDurationSeconds);
}

// Checks the current field values, so it can be repeated after a field has been changed.
void DiarizerTimelineConfig::validate() const {
    if (numSpeakers < 1) {
        throw std::invalid_argument("A diarizer timeline needs at least 1 speaker slot, not " +
                                    std::to_string(numSpeakers) + ".");
    }
    // An unset bound passes, and so does zero; only a negative count is rejected.
    if (maxStoredFrames && *maxStoredFrames < 0) {
        throw std::invalid_argument("The stored frame bound cannot be negative (" +
                                    std::to_string(*maxStoredFrames) + ").");
    }
}

float DiarizerTimelineConfig::secondsForFrames(std::int64_t frames) const noexcept {
    // The count becomes a float first, so above 16,777,216 frames neighbouring counts can give the
    // same duration.
    return frameDurationSeconds * static_cast<float>(frames);
}

} // namespace kestrune
