/*
 * Caches passages by length in seconds, so a repeated request skips the speaking, and turns
 * failures into a skipped benchmark rather than an exception.
 */
#include "SpokenPassages.h"

#include "BenchmarkRun.h"
#include "Support/RealSpeech/WordErrorRate.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>

namespace dantrel::bench {

SpokenPassages::SpokenPassages(std::filesystem::path folder) : folder_(std::move(folder)) {}

const test::SpokenPassage* SpokenPassages::passage(benchmark::State& state, int seconds) {
    if (const auto found = spoken_.find(seconds); found != spoken_.end()) {
        return &found->second;
    }
    const QString path = QString::fromStdString(
        (folder_ / ("passage-" + std::to_string(seconds) + "s.wav")).string());
    QString error;
    const std::optional<test::SpokenPassage> written =
        test::SpokenPassage::fill(seconds, path, error);
    // A failure is not stored, so the next request for this length tries again. SkipWithError does
    // not leave the caller's function, so the caller must check for null.
    if (!written) {
        state.SkipWithError(error.toStdString().c_str());
        return nullptr;
    }
    // Map nodes never move, so pointers handed out earlier stay valid as other lengths are added,
    // for as long as this object lives.
    return &spoken_.emplace(seconds, *written).first->second;
}

void SpokenPassages::reportWordErrorRate(benchmark::State& state, const test::SpokenPassage& spoken,
                                         const QString& heard) {
    if (BenchmarkRun::isSmoke()) {
        return;
    }
    QString error;
    const double rate = test::wordErrorRate(spoken.text, heard, error);
    // Negative means failure; 0 is a perfect match and is still reported.
    if (rate < 0) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    state.counters["wer"] = rate;
}

} // namespace dantrel::bench
