// The transcript comparison's two costly steps. The word rule runs on every
// local transcription: over a 10 MB mixed-script transcript it must stay
// within 3x one bare pass over the scalars doing ICU's category and lower-case
// lookups (the floor), and grow linearly as the input doubles. Aligning two
// 20,000-word transcripts must grow resident memory by less than 200 MB and
// take at most 2x the edit distance of the same word lists.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkMetrics.h"

#include <QStringList>

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>

#include <array>

namespace {

namespace Benchmark = velmora::TranscriptionQualityBenchmark;

const std::array<const char*, 6> sentences{
    "So, um, the Q3 revenue was $3.5M — roughly what Dr. Smith expected! ",
    "Die Straße über die Brücke ist ÜBERFÜLLT, sagte Jürgen. ",
    "Le café était déjà fermé quand nous sommes arrivés à la gare. ",
    "Σήμερα ο καιρός είναι ΠΟΛΎ ωραίος για περίπατο στην παραλία. ",
    "東京タワーに行く前に、ラーメンを食べました。 ",
    "We shipped it 👍 on İstanbul time (UTC+3), e-mail_address: ok. ",
};

QString mixedTranscript(qsizetype codeUnits) {
    QString text;
    text.reserve(codeUnits + 128);
    for (size_t index = 0; text.size() < codeUnits; ++index) {
        text.append(QString::fromUtf8(sentences[index % sentences.size()]));
    }
    return text;
}

// The least any word rule must do: look at each scalar's category and
// lower-case mapping once.
void BM_ScalarLookupFloor(benchmark::State& state) {
    const QString text = mixedTranscript(state.range(0));
    for (auto _ : state) {
        quint64 sum = 0;
        for (qsizetype index = 0; index < text.size(); ++index) {
            char32_t scalar = text[index].unicode();
            if (text[index].isHighSurrogate() && index + 1 < text.size()) {
                scalar = QChar::surrogateToUcs4(text[index], text[index + 1]);
                ++index;
            }
            sum += quint64(u_charType(UChar32(scalar))) + quint64(u_tolower(UChar32(scalar)));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_NormalizedWords(benchmark::State& state) {
    const QString text = mixedTranscript(state.range(0));
    for (auto _ : state) {
        QStringList words = Benchmark::normalizedWords(text);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
    state.SetComplexityN(state.range(0));
}

constexpr qsizetype megabytes = 1 << 20;
// Code units; each is two bytes, so 5 Mi units are a 10 MB transcript. A
// smoke run reads the smallest transcript alone.
constexpr qsizetype smallestTranscript = megabytes + megabytes / 4;
void transcriptSizes(benchmark::internal::Benchmark* benchmark) {
    if (dantrel::bench::BenchmarkRun::isSmoke()) {
        benchmark->Arg(smallestTranscript);
    } else {
        benchmark->RangeMultiplier(2)->Range(smallestTranscript, 10 * megabytes);
    }
}
BENCHMARK(BM_ScalarLookupFloor)
    ->Arg(dantrel::bench::BenchmarkRun::measuredOrSmoke(5 * megabytes, smallestTranscript))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizedWords)
    ->Apply(transcriptSizes)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Two transcripts of one recording: the candidate drops, swaps and adds
// words here and there.
std::pair<QStringList, QStringList> transcriptPair(int wordCount) {
    const QStringList vocabulary = Benchmark::normalizedWords(mixedTranscript(4'000));
    QStringList reference;
    QStringList candidate;
    for (int index = 0; index < wordCount; ++index) {
        const QString& word = vocabulary[(index * 7) % vocabulary.size()];
        reference.append(word);
        if (index % 17 == 3) {
            continue;
        }
        candidate.append(index % 23 == 5 ? QStringLiteral("uh") : word);
        if (index % 31 == 7) {
            candidate.append(QStringLiteral("extra"));
        }
    }
    while (candidate.size() < wordCount) {
        candidate.append(QStringLiteral("tail"));
    }
    candidate = candidate.mid(0, wordCount);
    return {reference, candidate};
}

void BM_EditDistance(benchmark::State& state) {
    const auto [reference, candidate] = transcriptPair(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Benchmark::editDistance(reference, candidate));
    }
}

void BM_AlignmentReport(benchmark::State& state) {
    const auto [reference, candidate] = transcriptPair(int(state.range(0)));
    // Resets the resident-memory peak, so the peak read afterwards is this
    // benchmark's own.
    dantrel::bench::resetPeakResident();
    const long residentBefore = dantrel::bench::peakResidentKilobytesSinceReset();
    for (auto _ : state) {
        auto report = Benchmark::alignmentReport(reference, candidate);
        benchmark::DoNotOptimize(report);
    }
    state.counters["peakGrowthMB"] =
        double(dantrel::bench::peakResidentKilobytesSinceReset() - residentBefore) / 1024.0;
}

// 20,000 words, 2,000 in a smoke run.
const int transcriptWords = dantrel::bench::BenchmarkRun::measuredOrSmoke(20'000, 2'000);
BENCHMARK(BM_EditDistance)
    ->Arg(transcriptWords)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlignmentReport)
    ->Arg(transcriptWords)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(2))
    ->Unit(benchmark::kMillisecond);

} // namespace
