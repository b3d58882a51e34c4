// The streaming engines' mel front end: computeFlat at 16 kHz, 128 bands, a
// 512-point transform, hop 160 and window 400, over one minute of audio,
// beside a bare loop of the same work (KissFFT real transform, power,
// cblas_sgemv with the same filterbank, log) over the same frames. On one
// core, computeFlat must reach 1,000 audio seconds per CPU second
// ("xRealTime") and stay within 1.3 times the bare loop. OpenBLAS runs one
// thread, as on one core it must.

#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>
#include <cblas.h>
#include <kiss_fftr.h>

#include <cmath>
#include <vector>

namespace {

constexpr int sampleRate = 16000;
constexpr int seconds = 60;
constexpr int nFFT = 512;
constexpr int hop = 160;
constexpr int window = 400;
constexpr int bands = 128;

const std::vector<float>& minuteOfAudio() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(static_cast<std::size_t>(sampleRate * seconds));
        for (std::size_t index = 0; index < samples.size(); ++index) {
            samples[index] = 0.3F * std::sin(float(index) * 0.07F) +
                             0.1F * std::sin(float(index) * 0.31F + 1.0F);
        }
        return samples;
    }();
    return audio;
}

void realTimeCounter(benchmark::State& state) {
    state.counters["xRealTime"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void computeFlat(benchmark::State& state) {
    kestrune::AudioMelSpectrogram mel(sampleRate, bands, nFFT, hop, window, 0.97F);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mel.computeFlat(minuteOfAudio()));
    }
    realTimeCounter(state);
}
BENCHMARK(computeFlat)->Unit(benchmark::kMillisecond);

void bareKissFftAndSgemv(benchmark::State& state) {
    const kestrune::AudioMelSpectrogram reference(sampleRate, bands, nFFT, hop, window, 0.97F);
    std::vector<float> filterbank;
    for (const std::vector<float>& row : reference.getFilterbank()) {
        filterbank.insert(filterbank.end(), row.begin(), row.end());
    }
    const std::vector<float> hann = reference.getHannWindow();
    const int bins = nFFT / 2 + 1;
    kiss_fftr_cfg transform = kiss_fftr_alloc(nFFT, 0, nullptr, nullptr);
    std::vector<float> frame(nFFT);
    std::vector<kiss_fft_cpx> spectrum(static_cast<std::size_t>(bins));
    std::vector<float> power(static_cast<std::size_t>(bins));
    std::vector<float> energies(bands);
    const std::vector<float>& audio = minuteOfAudio();
    const int pad = nFFT / 2;
    const int frames = (int(audio.size()) + 2 * pad - window) / hop + 1;
    const int offset = (nFFT - window) / 2;

    for (auto _ : state) {
        std::vector<float> padded(audio.size() + 2 * std::size_t(pad), 0.0F);
        padded[std::size_t(pad)] = audio[0];
        for (std::size_t index = 1; index < audio.size(); ++index) {
            padded[std::size_t(pad) + index] = audio[index] - 0.97F * audio[index - 1];
        }
        std::vector<float> output(std::size_t(bands) * std::size_t(frames));
        for (int t = 0; t < frames; ++t) {
            std::fill(frame.begin(), frame.end(), 0.0F);
            const int start = t * hop + offset;
            const int count = std::min(window, int(padded.size()) - start);
            for (int j = 0; j < count; ++j) {
                frame[std::size_t(offset + j)] =
                    padded[std::size_t(start + j)] * hann[std::size_t(j)];
            }
            kiss_fftr(transform, frame.data(), spectrum.data());
            for (int bin = 0; bin < bins; ++bin) {
                power[std::size_t(bin)] =
                    spectrum[std::size_t(bin)].r * spectrum[std::size_t(bin)].r +
                    spectrum[std::size_t(bin)].i * spectrum[std::size_t(bin)].i;
            }
            cblas_sgemv(CblasRowMajor, CblasNoTrans, bands, bins, 1.0F, filterbank.data(), bins,
                        power.data(), 1, 0.0F, energies.data(), 1);
            for (int band = 0; band < bands; ++band) {
                output[std::size_t(band) * std::size_t(frames) + std::size_t(t)] =
                    std::log(energies[std::size_t(band)] + 0x1p-24F);
            }
        }
        benchmark::DoNotOptimize(output.data());
    }
    kiss_fftr_free(transform);
    realTimeCounter(state);
}
BENCHMARK(bareKissFftAndSgemv)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    dantrel::bench::pinToOneCore();
    // OpenBLAS would spread each product over worker threads that, pinned
    // to the same core, only wait for one another.
    openblas_set_num_threads(1);
    return dantrel::bench::BenchmarkRun::runSelected();
}
