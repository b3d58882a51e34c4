// Clean-up of one long dictation: spoken-command formatting and the text
// processor with every step switched on, over a 10,000-word transcript. The
// whole clean-up must stay well under 20 ms on one core.

#include "VelmoraCore/Text/TextProcessor.h"
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <array>

namespace {

using velmora::TextProcessingOptions;

constexpr int transcriptWords = 10'000;

// Sentences as a speech recogniser writes them: fillers, numbers,
// abbreviations, words the user has replacements for, and now and then a
// decoder loop that repeats a sentence.
const std::array<const char*, 8> englishSentences{
    "so um I think we should uh go over the numbers from last week",
    "the revenue was 3.50 million which is kind of what Dr. smith expected",
    "you know the kubernetes cluster in zuerich needs teh new config",
    "I mean we could ask jon about the node js migration e.g. next monday",
    "let me check the calendar and get back to you by friday at 5 pm",
    "the quick brown fox jumps over the lazy dog near the river bank",
    "this sentence repeats because the decoder got stuck in a loop",
    "this sentence repeats because the decoder got stuck in a loop",
};

const std::array<const char*, 4> accentedSentences{
    "äh ich glaube wir sollten die Straße über die Brücke nehmen",
    "le café était déjà fermé quand nous sommes arrivés à la gare",
    "la niña comió una manzana y después se fue a la escuela",
    "Σήμερα ο καιρός είναι πολύ ωραίος για περίπατο στην παραλία",
};

template <size_t Count>
QString transcript(const std::array<const char*, Count>& sentences) {
    QStringList pieces;
    qsizetype words = 0;
    for (size_t index = 0; words < transcriptWords; ++index) {
        const QString sentence = QString::fromUtf8(sentences[index % Count]);
        words += sentence.count(u' ') + 1;
        // Every seventh sentence ends with a spoken full stop, every
        // eleventh with a spoken comma; the rest carry their own mark.
        pieces.append(index % 7 == 0    ? sentence + QStringLiteral(" period")
                      : index % 11 == 0 ? sentence + QStringLiteral(" comma")
                                        : sentence + u'.');
    }
    return pieces.join(u' ') + QStringLiteral(" press enter");
}

TextProcessingOptions allSteps() {
    return {.removeFillerWords = true,
            .autoCapitalize = true,
            .autoPunctuate = true,
            .customReplacements = {
                {"teh", "the"},
                {"jon", "John"},
                {"zuerich", "Zurich"},
                {"kubernetes", "Kubernetes"},
                {"node js", "Node.js"},
                {"js", "JavaScript"},
                {"config", "configuration"},
                {"5 pm", "5 p.m."},
                {"straße", "Strasse"},
                {"café", "coffee shop"},
            }};
}

void runCleanup(benchmark::State& state, const QString& text) {
    const TextProcessingOptions options = allSteps();
    for (auto _ : state) {
        const velmora::VoiceCommandFormatResult formatted =
            velmora::VoiceCommandFormatter::format(text, true);
        QString cleaned = velmora::TextProcessor::process(formatted.text, options);
        benchmark::DoNotOptimize(cleaned);
    }
    state.counters["words"] = transcriptWords;
}

void BM_CleanupEnglishTranscript(benchmark::State& state) {
    runCleanup(state, transcript(englishSentences));
}

void BM_CleanupAccentedTranscript(benchmark::State& state) {
    runCleanup(state, transcript(accentedSentences));
}

void BM_ProcessOnly(benchmark::State& state) {
    const QString text = transcript(englishSentences);
    const TextProcessingOptions options = allSteps();
    for (auto _ : state) {
        QString cleaned = velmora::TextProcessor::process(text, options);
        benchmark::DoNotOptimize(cleaned);
    }
}

void BM_FormatOnly(benchmark::State& state) {
    const QString text = transcript(englishSentences);
    for (auto _ : state) {
        auto formatted = velmora::VoiceCommandFormatter::format(text, true);
        benchmark::DoNotOptimize(formatted);
    }
}

} // namespace

BENCHMARK(BM_CleanupEnglishTranscript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanupAccentedTranscript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatOnly)->Unit(benchmark::kMillisecond);
