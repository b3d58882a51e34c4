/*
 * Checks the mel extractor against an independent double-precision calculation and against values
 * that can be worked out by hand. testSignal makes repeatable audio, compute turns it into a
 * spectrogram, and referenceMel rebuilds the same numbers by direct summation for an
 * element-by-element comparison. Further tests pin the frame counts, the window, the filters and
 * the edge reflection by themselves, so a mismatch can be traced to one stage. The constants below
 * have to agree with engineDefault.
 */
#include "Kestrune/TTS/StyleTTS2/Pipeline/Preprocess/StyleTTS2MelExtractor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kestrune::styleTTS2MelExtractorTests {

using testing::Each;
using testing::ElementsAre;
using testing::FloatNear;

constexpr std::int64_t nFFT = 2048;
constexpr std::int64_t hop = 300;
constexpr std::int64_t bands = 80;
constexpr std::int64_t bins = nFFT / 2 + 1;

// The spectrogram worked out again in double precision: a direct DFT sum,
// the window and the HTK filters from their definitions.
std::vector<double> referenceMel(const std::vector<float>& audio, std::int64_t frames) {
    const auto count = static_cast<std::int64_t>(audio.size());
    const std::int64_t pad = nFFT / 2;
    // Padding is done by index instead of by building a longer signal. With 5 samples, index -2
    // reads sample 2, index -1000 is held at sample 4, index 5 reads 2 * 4 - 5 = 3 and index 100
    // is held at sample 0. The signal must not be empty, as count - 1 would then be -1.
    const auto sample = [&](std::int64_t index) {
        // Reflection about the first and the last sample, clamped.
        if (index < 0) {
            index = std::min(count - 1, -index);
        } else if (index >= count) {
            index = std::max<std::int64_t>(0, 2 * (count - 1) - index);
        }
        return static_cast<double>(audio[static_cast<std::size_t>(index)]);
    };
    std::vector<double> window(nFFT, 0.0);
    // A periodic Hann window of 1200 points, divided by 1200 and not 1199, centred in the 2048:
    // (2048 - 1200) / 2 = 424. The peak, at n = 600, therefore falls on index 1024.
    for (std::int64_t n = 0; n < 1200; ++n) {
        window[static_cast<std::size_t>(424 + n)] =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / 1200.0);
    }
    const auto mel = [](double hz) {
        return 2595.0 * std::log10(1.0 + hz / 700.0);
    };
    // 80 overlapping triangles need 82 edges, evenly spaced in mel from 0 to 8000 Hz and converted
    // back to hertz. Band b rises from edge b to edge b + 1 and falls to edge b + 2.
    std::vector<double> edges(bands + 2);
    for (std::int64_t i = 0; i < bands + 2; ++i) {
        const double point = mel(8000.0) * static_cast<double>(i) / (bands + 1);
        edges[static_cast<std::size_t>(i)] = (std::pow(10.0, point / 2595.0) - 1.0) * 700.0;
    }
    std::vector<std::complex<double>> twiddles(nFFT);
    for (std::int64_t m = 0; m < nFFT; ++m) {
        twiddles[static_cast<std::size_t>(m)] =
            std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(m) / nFFT);
    }
    std::vector<double> result(static_cast<std::size_t>(bands * frames));
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        std::vector<double> power(bins);
        for (std::int64_t k = 0; k < bins; ++k) {
            std::complex<double> sum = 0.0;
            for (std::int64_t n = 0; n < nFFT; ++n) {
                // Frame f is centred on sample f * 300: subtracting pad puts n = 1024, the
                // window's peak, exactly there.
                const double value =
                    sample(frame * hop + n - pad) * window[static_cast<std::size_t>(n)];
                // The twiddle factors repeat after 2048 steps, so k * n can be reduced to a table
                // index without changing the sum.
                sum += value * twiddles[static_cast<std::size_t>(k * n % nFFT)];
            }
            power[static_cast<std::size_t>(k)] = std::norm(sum);
        }
        for (std::int64_t band = 0; band < bands; ++band) {
            const double left = edges[static_cast<std::size_t>(band)];
            const double centre = edges[static_cast<std::size_t>(band + 1)];
            const double right = edges[static_cast<std::size_t>(band + 2)];
            double energy = 0.0;
            for (std::int64_t k = 0; k < bins; ++k) {
                const double f = static_cast<double>(k) * 16000.0 / nFFT;
                const double weight = f < left || f > right ? 0.0
                                      : f <= centre         ? (f - left) / (centre - left)
                                                            : (right - f) / (right - centre);
                energy += weight * power[static_cast<std::size_t>(k)];
            }
            // Values are stored band by band, with the frames of a band side by side. The 1e-5
            // keeps the logarithm finite when the energy is zero.
            result[static_cast<std::size_t>(band * frames + frame)] =
                (std::log(1e-5 + energy) + 4.0) / 4.0;
        }
    }
    return result;
}

std::vector<float> testSignal(std::int64_t count) {
    std::vector<float> audio(static_cast<std::size_t>(count));
    std::uint32_t noise = 12345;
    for (std::int64_t n = 0; n < count; ++n) {
        // Unsigned arithmetic wraps by definition, so the noise is the same on each run; its top
        // 24 bits are scaled to between -0.025 and 0.025.
        noise = noise * 1664525U + 1013904223U;
        const double t = static_cast<double>(n) / 24000.0;
        audio[static_cast<std::size_t>(n)] =
            static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                               0.2 * std::sin(2.0 * std::numbers::pi * 3100.0 * t) +
                               0.05 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5));
    }
    return audio;
}

TEST(StyleTTS2MelExtractorTests, SpectrogramAgreesWithADirectDoublePrecisionTransform) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::engineDefault();
    // 1000 samples give 1000 / 300 + 1 = 4 frames. The signals of 5 samples and 1 sample are far
    // shorter than the 1024 of padding on either side, so they bring in the clamped reflection.
    for (const std::vector<float>& audio :
         {testSignal(1000), testSignal(5), std::vector<float>{0.5F}}) {
        const StyleTTS2MelExtractor::Spectrogram spectrogram = extractor.compute(audio);
        const std::int64_t frames = static_cast<std::int64_t>(audio.size()) / hop + 1;
        ASSERT_EQ(spectrogram.frames, frames);
        const std::vector<double> expected = referenceMel(audio, frames);
        ASSERT_EQ(spectrogram.mel.size(), expected.size());
        for (std::size_t index = 0; index < expected.size(); ++index) {
            EXPECT_NEAR(spectrogram.mel[index], expected[index], 2e-4)
                << "band " << index / static_cast<std::size_t>(frames) << " frame "
                << index % static_cast<std::size_t>(frames) << " of " << audio.size();
        }
    }
}

TEST(StyleTTS2MelExtractorTests, FrameCountsFollowTheHop) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::engineDefault();
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{
        {0, 1}, {1, 1}, {299, 1}, {300, 2}, {24000, 81}};
    for (const auto& [samples, frames] : cases) {
        const StyleTTS2MelExtractor::Spectrogram spectrogram =
            extractor.compute(testSignal(samples));
        EXPECT_EQ(spectrogram.frames, frames) << samples;
        EXPECT_EQ(spectrogram.mel.size(), static_cast<std::size_t>(80 * frames)) << samples;
    }
    const StyleTTS2MelExtractor::Spectrogram silence = extractor.compute({});
    // Silence has zero energy, so each value is (ln(0.00001) + 4) / 4 = (-11.512925 + 4) / 4 =
    // -1.878231.
    EXPECT_THAT(silence.mel, Each(FloatNear(-1.878231F, 1e-6F)));

    const StyleTTS2MelExtractor tiny(16, 8, 4, 2, 16000, 0.0F, 1.0F, 1e-5F);
    EXPECT_EQ(tiny.compute(std::vector<float>(7, 0.1F)).frames, 7 / 4 + 1);
}

TEST(StyleTTS2MelExtractorTests, WindowAndFiltersHaveTheirShapes) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::engineDefault();
    const std::vector<float>& window = extractor.window();
    ASSERT_EQ(window.size(), 2048U);
    for (std::size_t index = 0; index <= 424; ++index) {
        EXPECT_EQ(window[index], 0.0F) << index;
    }
    for (std::size_t index = 1624; index < 2048; ++index) {
        EXPECT_EQ(window[index], 0.0F) << index;
    }
    EXPECT_EQ(window[1024], 1.0F);
    EXPECT_EQ(*std::max_element(window.begin(), window.end()), 1.0F);
    EXPECT_GT(window[425], 0.0F);

    ASSERT_EQ(extractor.nFreqBins(), 1025);
    const std::vector<float>& filters = extractor.melFilterbankFlat();
    ASSERT_EQ(filters.size(), 80U * 1025U);
    // Band 0 rises from 0 Hz to its peak near 22.12 Hz and ends near
    // 44.94 Hz: bins of 7.8125 Hz.
    const double peak = 22.12;
    const double end = 44.94;
    // Bins 1 and 2 lie on the rising side, at about 0.353 and 0.706; bins 3 to 5 lie on the
    // falling side, and bin 6 at 46.875 Hz is past the end. The tolerance absorbs the two-decimal
    // rounding of peak and end.
    EXPECT_THAT(std::vector<float>(filters.begin(), filters.begin() + 7),
                ElementsAre(0.0F, FloatNear(7.8125 / peak, 2e-3), FloatNear(15.625 / peak, 2e-3),
                            FloatNear((end - 23.4375) / (end - peak), 2e-3),
                            FloatNear((end - 31.25) / (end - peak), 2e-3),
                            FloatNear((end - 39.0625) / (end - peak), 2e-3), 0.0F));
    // The last band reaches up to the last bin, at 8000 Hz.
    const float* lastBand = filters.data() + 79 * 1025;
    EXPECT_GT(lastBand[1023], 0.0F);
    EXPECT_NEAR(lastBand[1024], 0.0F, 1e-3);
    EXPECT_TRUE(std::all_of(filters.begin(), filters.end(),
                            [](float w) { return w >= 0.0F && w <= 1.0F; }));
}

TEST(StyleTTS2MelExtractorTests, ReflectionClampsShortSignals) {
    const std::vector<float> four{1, 2, 3, 4};
    EXPECT_THAT(StyleTTS2MelExtractor::reflectPad(four, 2), ElementsAre(3, 2, 1, 2, 3, 4, 3, 2));
    // Two samples padded by three: to the left, distances 1, 2 and 3 are all held at the last
    // sample, 2; to the right, index 2 reflects to sample 0 and the following ones stay there.
    EXPECT_THAT(StyleTTS2MelExtractor::reflectPad(std::vector<float>{1, 2}, 3),
                ElementsAre(2, 2, 2, 1, 2, 1, 1, 1));
    EXPECT_THAT(StyleTTS2MelExtractor::reflectPad(four, 0), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(StyleTTS2MelExtractor::reflectPad({}, 2), ElementsAre(0, 0, 0, 0));
    const std::vector<float> single =
        StyleTTS2MelExtractor::reflectPad(std::vector<float>{0.5F}, 1024);
    EXPECT_EQ(single.size(), 2049U);
    EXPECT_THAT(single, Each(0.5F));
}

} // namespace kestrune::styleTTS2MelExtractorTests
