#pragma once

// The spoken passages a real-speech benchmark decodes (the suite's espeak-ng
// dictation sentences joined into 16 kHz WAV files of a given length), each
// spoken once per run into the program's own folder, and the word error rate
// of what a decoder heard in one of them.

#include "Support/RealSpeech/SpokenPassage.h"

#include <QString>

#include <filesystem>
#include <map>

namespace benchmark {
class State;
} // namespace benchmark

namespace dantrel::bench {

class SpokenPassages {
public:
    explicit SpokenPassages(std::filesystem::path folder);

    // The passage of the given length, spoken on the first call; none, with
    // the benchmark stopped on the reason, when it could not be spoken.
    const test::SpokenPassage* passage(benchmark::State& state, int seconds);

    // The word error rate of a decode against what was said, as the counter
    // "wer"; left out of a smoke run, which only proves the decoders run.
    static void reportWordErrorRate(benchmark::State& state, const test::SpokenPassage& spoken,
                                    const QString& heard);

private:
    std::filesystem::path folder_;
    std::map<int, test::SpokenPassage> spoken_;
};

} // namespace dantrel::bench
