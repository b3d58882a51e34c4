#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::test {

// Runs a program (never through a shell) with its output discarded and
// fails the calling test when it cannot run or exits with a failure.
void runTool(const std::vector<std::string>& arguments);

// A fresh folder below the test process's temporary folder.
std::filesystem::path makeTemporaryFolder(const std::string& name);

// The names in the process's temporary folder that start with
// "kestrune-streaming-".
std::vector<std::string> streamingLeftovers();

// Audio files made once per test process with sox and ffmpeg.
struct AudioFixtures {
    std::filesystem::path mono16k;       // 1 s, 440 Hz, 16-bit
    std::filesystem::path stereo44k;     // 2 s, 440 Hz left and 660 Hz right, 16-bit
    std::filesystem::path sixChannels;   // 1 s at 48 kHz, 6 channels
    std::filesystem::path eightChannels; // 1 s at 96 kHz, 8 channels
    std::filesystem::path m4a48k;        // 1 s AAC at 48 kHz
    std::filesystem::path mp3;           // 1 s MP3 at 44.1 kHz
    std::filesystem::path emptyWav;      // a WAV header with 0 frames
    std::filesystem::path truncatedWav;  // stereo44k cut after 10,000 bytes
    std::filesystem::path textAsWav;     // a text file named .wav
    std::filesystem::path videoOnly;     // an mp4 without an audio stream

    static const AudioFixtures& shared();
};

} // namespace kestrune::test
