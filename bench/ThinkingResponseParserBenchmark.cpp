// The reasoning cut on the largest reply the language-model transport takes
// (4 MiB), holding many reasoning blocks: each cut reads on from where it
// stopped, so the whole reply must be cleaned well under 50 ms on one core.

#include "VelmoraCore/Enhancement/LanguageModels/ThinkingResponseParser.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype replyBytes = 4 * 1024 * 1024;

// Plain answer text up to `textBytes`, then `block` again and again up to
// the full reply (all ASCII, so characters and bytes agree).
QString reply(qsizetype textBytes, const QString& block) {
    const QString sentence = QStringLiteral("The meeting moves to Thursday at ten. ");
    QString text;
    text.reserve(replyBytes);
    while (text.size() + sentence.size() <= textBytes) {
        text += sentence;
    }
    while (text.size() + block.size() <= replyBytes) {
        text += block;
    }
    return text;
}

void runStrip(benchmark::State& state, const QString& text) {
    for (auto _ : state) {
        QString answer = velmora::ThinkingResponseParser::finalAnswer(text);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// A long answer, then blocks to the end: the shape that took minutes when
// every cut searched from the start again.
void BM_AnswerThenManyBlocks(benchmark::State& state) {
    runStrip(state, reply(replyBytes / 4, QStringLiteral("<think>a</think>")));
}

// Blocks of both tags, each after a little answer text.
void BM_BlocksBetweenAnswerText(benchmark::State& state) {
    runStrip(state, reply(0, QStringLiteral("word <think>plan</think> <THINKING>x</THINKING>")));
}

} // namespace

BENCHMARK(BM_AnswerThenManyBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlocksBetweenAnswerText)->Unit(benchmark::kMillisecond);
