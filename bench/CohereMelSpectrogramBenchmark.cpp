// The Cohere front end over one 35 s window (560000 samples, 3501 frames)
// beside a bare loop of the same transform work over the same frames:
// window product, KissFFT real transform, power, cblas_sgemv with the same
// filter bank and the logarithm. compute must stay within 1.3 times the
// bare loop. One core, OpenBLAS on one thread.

#include "Kestrune/ASR/Cohere/CohereMelSpectrogram.h"
#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"

#include <benchmark/benchmark.h>
#include <cblas.h>
#include <kiss_fftr.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::size_t samples = 560000;

// The samples are built once, on the first call, and come from a fixed formula, so both benchmarks
// and every run read identical audio.
const std::vector<float>& windowOfAudio() {
    static const std::vector<float> audio = [] {
        std::vector<float> values(samples);
        for (std::size_t index = 0; index < values.size(); ++index) {
            values[index] = 0.3F * std::sin(float(index) * 0.07F) +
                            0.1F * std::sin(float(index) * 0.31F + 1.0F);
        }
        return values;
    }();
    return audio;
}

const kestrune::CohereMelSpectrogram& extractor() {
    static const kestrune::CohereMelSpectrogram shared;
    return shared;
}

void compute(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(extractor().compute(windowOfAudio()));
    }
}
BENCHMARK(compute)->Unit(benchmark::kMillisecond);

void bareKissFftAndSgemv(benchmark::State& state) {
    const int nFFT = extractor().nFFT();
    const int bins = nFFT / 2 + 1;
    const int bands = int(extractor().melFilter().size());
    const int hop = extractor().config().hopLength;
    // cblas_sgemv takes one contiguous matrix, so the rows are joined in row-major order. Each row
    // must hold exactly bins values, because bins is also passed as the row stride.
    std::vector<float> filter;
    for (const std::vector<float>& row : extractor().melFilter()) {
        filter.insert(filter.end(), row.begin(), row.end());
    }
    const std::vector<float>& window = extractor().paddedWindow();
    const std::vector<float>& audio = windowOfAudio();
    // The 0 selects the forward transform, and the null buffer makes KissFFT allocate the state
    // itself, which is why it is freed after the loop. kiss_fftr needs an even nFFT.
    kiss_fftr_cfg transform = kiss_fftr_alloc(nFFT, 0, nullptr, nullptr);
    std::vector<float> frame(static_cast<std::size_t>(nFFT));
    std::vector<kiss_fft_cpx> spectrum(static_cast<std::size_t>(bins));
    std::vector<float> power(static_cast<std::size_t>(bins));
    std::vector<float> energies(static_cast<std::size_t>(bands));
    const std::size_t pad = std::size_t(nFFT / 2);
    // With a hop of 160 this is 560000 / 160 + 1 = 3501. The last frame starts at 3500 * 160 =
    // 560000 and, for an even nFFT, ends exactly at the end of the padded buffer.
    const std::size_t frames = audio.size() / std::size_t(hop) + 1;

    for (auto _ : state) {
        // Allocated inside the timed loop, so its cost counts. The zeros on both sides centre
        // frame t on sample t * hop.
        std::vector<float> padded(audio.size() + 2 * pad, 0.0F);
        // The first sample has no predecessor to subtract, so it passes unchanged and the
        // pre-emphasis loop starts at 1.
        padded[pad] = audio[0];
        for (std::size_t index = 1; index < audio.size(); ++index) {
            padded[pad + index] = audio[index] - 0.97F * audio[index - 1];
        }
        std::vector<float> output(std::size_t(bands) * frames);
        for (std::size_t t = 0; t < frames; ++t) {
            const float* start = padded.data() + t * std::size_t(hop);
            for (std::size_t j = 0; j < frame.size(); ++j) {
                frame[j] = start[j] * window[j];
            }
            kiss_fftr(transform, frame.data(), spectrum.data());
            for (std::size_t bin = 0; bin < power.size(); ++bin) {
                power[bin] = spectrum[bin].r * spectrum[bin].r + spectrum[bin].i * spectrum[bin].i;
            }
            // A beta of 0 overwrites energies, so nothing carries over from the previous frame.
            cblas_sgemv(CblasRowMajor, CblasNoTrans, bands, bins, 1.0F, filter.data(), bins,
                        power.data(), 1, 0.0F, energies.data(), 1);
            for (std::size_t band = 0; band < energies.size(); ++band) {
                // Each band's frames lie together in output. The added 2^-24 keeps the logarithm
                // finite: a silent band gives about -16.64.
                output[band * frames + t] = std::log(energies[band] + 0x1p-24F);
            }
        }
        benchmark::DoNotOptimize(output.data());
    }
    kiss_fftr_free(transform);
}
BENCHMARK(bareKissFftAndSgemv)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    dantrel::bench::pinToOneCore();
    openblas_set_num_threads(1);
    return dantrel::bench::BenchmarkRun::runSelected();
}
