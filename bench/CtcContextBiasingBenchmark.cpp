// The CPU work of context biasing and CTC decoding, on synthetic data:
// a prefix beam search over 188 frames of 1025 entries (width 8, 8
// candidates) with a 50,000-bigram language model; spotting ten four-token
// terms over 375 frames; and loading a 100 MB ARPA file, with how far the
// resident size rises while it loads beside how much the loaded tables
// keep; and one term-centric rescoring pass over a 30-word window of 188
// frames with a 100-term vocabulary.

#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/ARPALanguageModel.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcBeamSearch.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kestrune;

constexpr std::int64_t vocabularySize = 1025;
constexpr std::int64_t blankId = 1024;

// Log-softmax rows of random logits, the blank likeliest in most frames.
CtcFrames randomFrames(std::size_t frameCount, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> logit(0.0f, 2.0f);
    CtcFrames frames(frameCount, std::vector<float>(vocabularySize));
    for (std::size_t t = 0; t < frameCount; ++t) {
        std::vector<float>& row = frames[t];
        for (float& value : row) {
            value = logit(random);
        }
        row[blankId] += t % 3 == 0 ? 0.0f : 8.0f;
        row[random() % blankId] += 6.0f;
        const float maximum = *std::max_element(row.begin(), row.end());
        float sum = 0.0f;
        for (const float value : row) {
            sum += std::exp(value - maximum);
        }
        const float logSum = std::log(sum);
        for (float& value : row) {
            value = value - maximum - logSum;
        }
    }
    return frames;
}

// Every fourth piece starts a word.
ParakeetVocabulary pieces() {
    ParakeetVocabulary vocabulary;
    for (std::int64_t id = 0; id < blankId; ++id) {
        vocabulary[id] = (id % 4 == 0 ? "\u2581w" : "p") + std::to_string(id);
    }
    return vocabulary;
}

void BM_CtcBeamSearchWithBigramModel(benchmark::State& state) {
    const CtcFrames frames = randomFrames(188, 1);
    const ParakeetVocabulary vocabulary = pieces();
    ARPALanguageModel model;
    std::mt19937 random(2);
    const auto word = [&] {
        return "w" + std::to_string(4 * (random() % 256)) + "p" + std::to_string(random() % 1024);
    };
    while (model.unigrams.size() < 5000) {
        model.unigrams[word()] = {-3.0f, -0.5f};
    }
    std::size_t bigrams = 0;
    while (bigrams < 50000) {
        auto& inner = model.bigrams[word()];
        bigrams += inner.emplace(word(), ARPALanguageModel::Entry{-1.5f, 0.0f}).second ? 1 : 0;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ctcBeamSearch(frames, vocabulary, &model, 8, 0.5f, 1.0f, blankId, 8));
    }
}
BENCHMARK(BM_CtcBeamSearchWithBigramModel)->Unit(benchmark::kMillisecond);

void BM_SpotTenFourTokenTerms(benchmark::State& state) {
    const CtcFrames frames = randomFrames(375, 3);
    std::vector<CustomVocabularyTerm> terms;
    for (std::int64_t term = 0; term < 10; ++term) {
        terms.emplace_back(
            "term" + std::to_string(term), std::nullopt, std::nullopt, std::nullopt,
            std::vector<std::int64_t>{term * 7, term * 7 + 1, term * 7 + 2, term * 7 + 3});
    }
    const CustomVocabularyContext vocabulary(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
    // The spotting never runs the models.
    const ml::MLModel none("none", {}, {}, nullptr);
    const CtcKeywordSpotter spotter(CtcModels{none, none, {}, {}, CtcModelVariant::ctc110m},
                                    blankId);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            spotter.spotKeywordsFromLogProbs(frames, 0.04, vocabulary, std::nullopt));
    }
}
BENCHMARK(BM_SpotTenFourTokenTerms)->Unit(benchmark::kMillisecond);

void BM_TermCentricRescoringPass(benchmark::State& state) {
    const CtcFrames frames = randomFrames(188, 5);
    const dantrel::bench::BenchmarkFolder folder("rescorer-tokenizer");
    // Letters a to z are ids 0 to 25 and the word boundary 26.
    nlohmann::json pieces = nlohmann::json::object();
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        pieces[std::string(1, letter)] = letter - 'a';
    }
    pieces["\u2581"] = 26;
    std::ofstream(folder.path() / "tokenizer.json") << nlohmann::json{
        {"model",
         {{"type", "BPE"},
          {"vocab", pieces},
          {"merges", nlohmann::json::array()}}}}.dump();
    std::mt19937 random(6);
    const auto randomWord = [&random](std::size_t length) {
        std::string word;
        for (std::size_t i = 0; i < length; ++i) {
            word += static_cast<char>('a' + random() % 26);
        }
        return word;
    };
    std::vector<CustomVocabularyTerm> terms;
    std::vector<std::string> texts;
    for (int index = 0; index < 100; ++index) {
        std::string text = randomWord(5 + random() % 6);
        if (index % 10 == 0) {
            text += " " + randomWord(4 + random() % 4);
        }
        std::vector<std::int64_t> ids;
        for (const char letter : text) {
            ids.push_back(letter == ' ' ? 26 : letter - 'a');
        }
        texts.push_back(text);
        terms.emplace_back(text, std::nullopt, std::nullopt, std::nullopt, ids);
    }
    // Every fifth word is a term with one letter changed, so proposals reach
    // the acoustic judgement.
    std::vector<VocabularyRescorer::WordTiming> words;
    std::string transcript;
    for (int index = 0; index < 30; ++index) {
        std::string word = randomWord(3 + random() % 6);
        if (index % 5 == 0) {
            const std::string& text = texts[random() % texts.size()];
            word = text.substr(0, text.find(' '));
            word[0] = static_cast<char>('a' + (word[0] - 'a' + 1) % 26);
        }
        const double start = index * 0.24;
        words.push_back({word, start, start + 0.2});
        transcript += (transcript.empty() ? "" : " ") + word;
    }
    const ml::MLModel none("none", {}, {}, nullptr);
    const VocabularyRescorer rescorer = VocabularyRescorer::create(
        CtcKeywordSpotter(CtcModels{none, none, {}, {}, CtcModelVariant::ctc110m}, blankId),
        CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3),
        VocabularyRescorer::Config::defaultConfig(), folder.path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(rescorer.rescoreWithConstrainedCTCTermCentric(
            transcript, words, frames, 0.04, 4.5f, 0.5, 0.5f));
    }
}
BENCHMARK(BM_TermCentricRescoringPass)->Unit(benchmark::kMillisecond);

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_LoadHundredMegabyteArpaFile(benchmark::State& state) {
    // A megabyte in a smoke run.
    const std::int64_t arpaBytes =
        dantrel::bench::BenchmarkRun::measuredOrSmoke<std::int64_t>(100'000'000, 1'000'000);
    const dantrel::bench::BenchmarkFolder folder("arpa-load");
    const std::filesystem::path file = folder.path() / "large.arpa";
    {
        std::ofstream out(file, std::ios::binary);
        out << "\\data\\\nngram 1=20000\nngram 2=2600000\n\n\\1-grams:\n";
        for (int i = 0; i < 20000; ++i) {
            out << "-4.301030\tword" << i << "\t-0.301030\n";
        }
        out << "\n\\2-grams:\n";
        // As writers list them: the bigrams of one first word together.
        std::mt19937 random(4);
        std::int64_t written = 0;
        for (int first = 0; written < arpaBytes; first = (first + 1) % 20000) {
            for (int second = 0; second < 130; ++second) {
                const std::string line = "-1.204120\tword" + std::to_string(first) + " word" +
                                         std::to_string(random() % 20000) + "\t-0.124939\n";
                out << line;
                written += static_cast<std::int64_t>(line.size());
            }
        }
        out << "\n\\end\\\n";
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
    // Memory is measured on the first load of each repetition, from a heap
    // that holds nothing free (so not lowered by what an earlier load freed).
    std::optional<double> peakGrowth;
    std::optional<double> kept;
    for (auto _ : state) {
        dantrel::bench::resetPeakResident();
        const long before = residentKilobytes();
        std::optional<ARPALanguageModel> model = ARPALanguageModel::load(file);
        if (!kept) {
            kept = double(residentKilobytes() - before) / 1024.0;
        }
        benchmark::DoNotOptimize(model->bigrams.size());
        // Freeing the tables is not part of loading.
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
        if (!peakGrowth) {
            peakGrowth =
                double(dantrel::bench::peakResidentKilobytesSinceReset() - before) / 1024.0;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.counters["tables_MB"] = kept.value_or(0.0);
    state.counters["peak_growth_MB"] = peakGrowth.value_or(0.0);
}
BENCHMARK(BM_LoadHundredMegabyteArpaFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(3));

} // namespace
