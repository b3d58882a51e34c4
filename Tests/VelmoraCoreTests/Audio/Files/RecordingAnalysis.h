/*
 * Makes and measures the sound that the audio tests compare: a file is read into plain floats, a
 * tone is generated into channel buffers, and a span of samples is reduced to a level or a pitch.
 * toneFrequency takes its span as one channel, so interleaved channels have to be separated first.
 */
#pragma once

#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"

#include <QtGlobal>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>
#include <vector>

namespace velmora::test {

// A recorded file as its reader sees it.
struct Recording {
    int sampleRate = 0;
    int channelCount = 0;
    std::vector<float> samples;
};

inline Recording readRecording(const std::filesystem::path& path) {
    SoundFileReader reader(path);
    Recording recording{reader.sampleRate(), reader.channelCount(), {}};
    recording.samples.resize(static_cast<std::size_t>(reader.frameCount() * reader.channelCount()));
    const qint64 read = reader.readFrames(recording.samples.data(), reader.frameCount());
    // Sizes count samples, not frames: 1000 stereo frames are 2000 floats. Shrinking to the frames
    // actually read keeps zero filling out of the result.
    recording.samples.resize(static_cast<std::size_t>(read * reader.channelCount()));
    return recording;
}

inline float rootMeanSquare(std::span<const float> samples) {
    double sum = 0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    return samples.empty() ? 0.0F : float(std::sqrt(sum / double(samples.size())));
}

// The frequency of a steady tone, from its rising zero crossings.
inline double toneFrequency(std::span<const float> samples, int sampleRate) {
    int crossings = 0;
    for (std::size_t index = 1; index < samples.size(); ++index) {
        // Only the step from below zero upwards counts, once per cycle. A tone that starts at zero
        // has no crossing there, so one second of 440 Hz at 16 kHz measures 439; longer input
        // narrows the error.
        if (samples[index - 1] < 0 && samples[index] >= 0) {
            ++crossings;
        }
    }
    return samples.empty() ? 0.0 : crossings * double(sampleRate) / double(samples.size());
}

// frames of a sine tone, one channel per entry of amplitudes, not
// interleaved; continues from frame `offset` of the same tone.
inline AudioPCMBuffer sineBuffer(double sampleRate, double frequency,
                                 const std::vector<float>& amplitudes, qsizetype frames,
                                 qint64 offset = 0) {
    AudioPCMBuffer buffer(sampleRate, static_cast<int>(amplitudes.size()), frames);
    for (int channel = 0; channel < buffer.channelCount(); ++channel) {
        const std::span<float> samples = buffer.mutableChannel(channel);
        for (qsizetype frame = 0; frame < frames; ++frame) {
            // The phase comes from the absolute frame number, so a buffer of 512 frames and a next
            // one with offset 512 join without a jump.
            samples[static_cast<std::size_t>(frame)] =
                amplitudes[static_cast<std::size_t>(channel)] *
                float(std::sin(2 * std::numbers::pi * frequency * double(offset + frame) /
                               sampleRate));
        }
    }
    return buffer;
}

} // namespace velmora::test
