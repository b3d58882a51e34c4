/*
 * Checks the log-mel front end against a slow second implementation. toneOverNoise() gets its
 * audio from the sox tool, which must be installed, extractor() supplies the features, and
 * reference() repeats the calculation in double precision, from pre-emphasis to normalisation.
 * expectNear() then compares the two within a tolerance. Other tests cover frame counts, the
 * window, unusual configurations and the fitting of a matrix to a fixed width.
 */
#include "Kestrune/ASR/Cohere/CohereMelSpectrogram.h"
#include "Support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace kestrune {
namespace {

using Matrix = std::vector<std::vector<float>>;

// Raw 32-bit float samples at 16 kHz made by sox from a synth description.
std::vector<float> soxSamples(const std::vector<std::string>& synth) {
    const std::filesystem::path file = test::makeTemporaryFolder("cohere-mel") / "audio.f32";
    // With -n sox has no input file, so the audio comes from the synth effect; raw output has no
    // header, and the file holds nothing but samples.
    std::vector<std::string> arguments{"sox", "-n",  "-r",          "16000", "-c",
                                       "1",   "-b",  "32",          "-e",    "floating-point",
                                       "-t",  "raw", file.string(), "synth"};
    arguments.insert(arguments.end(), synth.begin(), synth.end());
    test::runTool(arguments);
    std::ifstream stream(file, std::ios::binary);
    // The file size divided by 4 bytes gives the sample count, since there is one channel.
    std::vector<float> samples(std::filesystem::file_size(file) / sizeof(float));
    stream.read(reinterpret_cast<char*>(samples.data()),
                std::streamsize(samples.size() * sizeof(float)));
    return samples;
}

// A 440 Hz tone over white noise, n samples.
std::vector<float> toneOverNoise(std::size_t count) {
    // std::to_string keeps six decimals: 16037 / 16000 = 1.0023125 is rounded, so sox may return
    // slightly more or fewer samples than asked.
    const std::string seconds = std::to_string(double(count) / 16000.0);
    std::vector<float> tone = soxSamples({seconds, "sine", "440", "vol", "0.5"});
    const std::vector<float> noise = soxSamples({seconds, "whitenoise", "vol", "0.05"});
    // Cuts a surplus or fills a shortfall with zeros, so the length is exactly `count`; the loop
    // also stops at the end of a shorter noise.
    tone.resize(count);
    for (std::size_t index = 0; index < count && index < noise.size(); ++index) {
        tone[index] += noise[index];
    }
    return tone;
}

// Linear below 1000 Hz and logarithmic above, with both branches meeting at 15 mel: 500 Hz gives
// 7.5, 1000 Hz gives 15 and 6400 Hz gives 15 + 27 = 42.
double hzToMel(double hz) {
    return hz >= 1000.0 ? 15.0 + std::log(hz / 1000.0) / (std::log(6.4) / 27.0) : hz * 3.0 / 200.0;
}

double melToHz(double mel) {
    return mel >= 15.0 ? 1000.0 * std::exp((mel - 15.0) * std::log(6.4) / 27.0) : mel * 200.0 / 3.0;
}

// The front end in double precision with a naive DFT: log-mel values of the
// frames, normalised when `normalise`.
std::vector<std::vector<double>> reference(const std::vector<float>& audio,
                                           const CohereMelSpectrogram::Config& config,
                                           bool normalise) {
    const int nFFT = 512;
    const int half = nFFT / 2;
    const std::size_t count = audio.size();
    // 256 zeros on either side put sample frame * hopLength at the middle of each frame and let
    // frames near the ends reach past the audio.
    std::vector<double> padded(count + std::size_t(nFFT), 0.0);
    for (std::size_t index = 0; index < count; ++index) {
        // Subtracts the previous input sample, not the previous result. The first sample has none
        // before it and stays as it is.
        padded[std::size_t(half) + index] =
            audio[index] - (index > 0 ? double(config.preemph) * audio[index - 1] : 0.0);
    }
    std::vector<double> window(std::size_t(nFFT), 0.0);
    const int offset = (nFFT - config.winLength) / 2;
    for (int index = 0; index < config.winLength; ++index) {
        window[std::size_t(offset + index)] =
            0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * index / (config.winLength - 1)));
    }
    // A filter needs a lower, centre and upper point, and neighbours share them, so nMels filters
    // take nMels + 2 points, evenly spaced in mel.
    std::vector<double> melPoints(std::size_t(config.nMels + 2));
    for (std::size_t point = 0; point < melPoints.size(); ++point) {
        melPoints[point] = melToHz(hzToMel(config.fMin) +
                                   double(point) * (hzToMel(config.fMax) - hzToMel(config.fMin)) /
                                       (config.nMels + 1));
    }
    // One frame more than the valid ones: 16037 samples at a hop of 160 give 101 frames, 100 of
    // them valid. The loop below skips the last, which stays 0.
    const std::size_t frames = count / std::size_t(config.hopLength) + 1;
    const std::size_t valid = count / std::size_t(config.hopLength);
    std::vector<std::vector<double>> mel(std::size_t(config.nMels),
                                         std::vector<double>(frames, 0.0));
    for (std::size_t frame = 0; frame < valid; ++frame) {
        std::vector<double> power(std::size_t(half + 1));
        for (int bin = 0; bin <= half; ++bin) {
            double re = 0.0;
            double im = 0.0;
            for (int sample = 0; sample < nFFT; ++sample) {
                const double value =
                    padded[frame * std::size_t(config.hopLength) + std::size_t(sample)] *
                    window[std::size_t(sample)];
                const double angle = -2.0 * std::numbers::pi * double(sample) * bin / nFFT;
                re += value * std::cos(angle);
                im += value * std::sin(angle);
            }
            power[std::size_t(bin)] = re * re + im * im;
        }
        for (int filter = 0; filter < config.nMels; ++filter) {
            const double lower = melPoints[std::size_t(filter)];
            const double centre = melPoints[std::size_t(filter + 1)];
            const double upper = melPoints[std::size_t(filter + 2)];
            double energy = 0.0;
            for (int bin = 0; bin <= half; ++bin) {
                // Bins lie 16000 / 512 = 31.25 Hz apart.
                const double frequency = 16000.0 * bin / nFFT;
                if (frequency < lower || frequency > upper) {
                    continue;
                }
                const double weight = frequency <= centre ? (frequency - lower) / (centre - lower)
                                                          : (upper - frequency) / (upper - centre);
                // A triangle of height 1 has the area (upper - lower) / 2, so this factor gives a
                // filter the area 1, whatever its width.
                energy += weight * 2.0 / (upper - lower) * power[std::size_t(bin)];
            }
            // The guard keeps the logarithm finite when a filter collects no energy.
            mel[std::size_t(filter)][frame] = std::log(energy + double(config.logZeroGuard));
        }
    }
    // With one valid frame the spread below would divide by valid - 1 = 0, so the rows then keep
    // their raw log values.
    if (normalise && valid >= 2) {
        for (std::vector<double>& row : mel) {
            double mean = 0.0;
            for (std::size_t frame = 0; frame < valid; ++frame) {
                mean += row[frame];
            }
            mean /= double(valid);
            double squares = 0.0;
            for (std::size_t frame = 0; frame < valid; ++frame) {
                squares += (row[frame] - mean) * (row[frame] - mean);
            }
            const double sigma = std::sqrt(squares / double(valid - 1));
            for (std::size_t frame = 0; frame < valid; ++frame) {
                row[frame] = (row[frame] - mean) / (sigma + double(config.cmvnEpsilon));
            }
        }
    }
    return mel;
}

void expectNear(const Matrix& got, const std::vector<std::vector<double>>& expected,
                double tolerance) {
    ASSERT_EQ(got.size(), expected.size());
    double worst = 0.0;
    for (std::size_t row = 0; row < got.size(); ++row) {
        ASSERT_EQ(got[row].size(), expected[row].size());
        for (std::size_t frame = 0; frame < got[row].size(); ++frame) {
            worst = std::max(worst, std::fabs(double(got[row][frame]) - expected[row][frame]));
        }
    }
    EXPECT_LT(worst, tolerance);
}

const CohereMelSpectrogram& extractor() {
    // Built once at the first call and shared; the tests reach it through a const reference.
    static const CohereMelSpectrogram shared;
    return shared;
}

TEST(CohereMelSpectrogramTests, NormalisedFeaturesMatchADoublePrecisionDft) {
    // 16037 samples are 100 whole hops and 37 samples over, so column 100, the last, is not valid
    // and must be exactly 0.
    const std::vector<float> audio = toneOverNoise(16000 + 37);
    const CohereMelSpectrogram::Output output = extractor().compute(audio);
    EXPECT_EQ(output.validFrames, 100);
    expectNear(output.mel, reference(audio, extractor().config(), true), 2e-3);
    EXPECT_EQ(output.mel[0][100], 0.0F);
    EXPECT_EQ(output.mel[127][100], 0.0F);
}

TEST(CohereMelSpectrogramTests, OneValidFrameIsTheRawLogMelWithoutNormalisation) {
    // 160 and 319 are the smallest and largest counts with one valid frame at a hop of 160.
    for (const std::size_t count : {std::size_t(160), std::size_t(319)}) {
        const std::vector<float> audio = toneOverNoise(count);
        const CohereMelSpectrogram::Output output = extractor().compute(audio);
        EXPECT_EQ(output.validFrames, 1) << count;
        ASSERT_EQ(output.mel.front().size(), 2U) << count;
        expectNear(output.mel, reference(audio, extractor().config(), false), 1e-3);
    }
}

TEST(CohereMelSpectrogramTests, FrameCountsFollowTheHop) {
    struct Case {
        std::size_t samples;
        std::size_t frames;
        int valid;
    };
    // The cases sit on both sides of a hop boundary: 159 samples hold no full hop, 160 hold one.
    // An empty input still gives one column, filled with zeros.
    for (const Case test : {Case{0, 1, 0}, Case{159, 1, 0}, Case{160, 2, 1}, Case{319, 2, 1},
                            Case{320, 3, 2}, Case{560000, 3501, 3500}}) {
        const std::vector<float> audio(test.samples, 0.01F);
        const CohereMelSpectrogram::Output output = extractor().compute(audio);
        ASSERT_EQ(output.mel.size(), 128U);
        EXPECT_EQ(output.mel.front().size(), test.frames) << test.samples;
        EXPECT_EQ(output.validFrames, test.valid) << test.samples;
        EXPECT_EQ(extractor().validFrameCount(std::ptrdiff_t(test.samples)), test.valid);
        for (const std::vector<float>& row : output.mel) {
            for (std::size_t frame = std::size_t(test.valid); frame < row.size(); ++frame) {
                ASSERT_EQ(row[frame], 0.0F) << test.samples << " samples, frame " << frame;
            }
        }
    }
    EXPECT_EQ(extractor().validFrameCount(-5), 0);
}

TEST(CohereMelSpectrogramTests, FullWindowFitsTheEncoderExactly) {
    CohereMelSpectrogram::Output output = extractor().compute(toneOverNoise(560000));
    // The 560000 samples give 3501 columns; the cut removes the zero column at the end and no
    // valid frame.
    const CohereMelSpectrogram::Fitted fitted =
        CohereMelSpectrogram::padOrTruncate(std::move(output.mel), output.validFrames, 3500);
    EXPECT_EQ(fitted.mel.front().size(), 3500U);
    EXPECT_EQ(fitted.featureLength, 3500);
}

TEST(CohereMelSpectrogramTests, PreEmphasisUsesTheInputSamplesAndNeedsTwo) {
    CohereMelSpectrogram::Config plain;
    plain.preemph = 0.0F;
    const CohereMelSpectrogram withoutEmphasis(plain);
    const std::vector<float> single(1, 0.5F);
    EXPECT_EQ(extractor().compute(single).mel, withoutEmphasis.compute(single).mel);
    // 480 samples make three valid frames, enough for normalisation, so the reference is asked to
    // normalise too.
    const std::vector<float> audio = toneOverNoise(480);
    EXPECT_NE(extractor().compute(audio).mel, withoutEmphasis.compute(audio).mel);
    expectNear(withoutEmphasis.compute(audio).mel, reference(audio, plain, true), 2e-3);
}

TEST(CohereMelSpectrogramTests, TransformSizeIsTheNextPowerOfTwo) {
    EXPECT_EQ(CohereMelSpectrogram::transformSize(400), 512);
    EXPECT_EQ(CohereMelSpectrogram::transformSize(512), 512);
    EXPECT_EQ(CohereMelSpectrogram::transformSize(513), 1024);
    EXPECT_EQ(CohereMelSpectrogram::transformSize(1), 1);
    CohereMelSpectrogram::Config config;
    config.winLength = 513;
    EXPECT_EQ(CohereMelSpectrogram(config).nFFT(), 1024);
}

TEST(CohereMelSpectrogramTests, SymmetricHannWindowSitsCentredInZeros) {
    const std::vector<float>& window = extractor().paddedWindow();
    ASSERT_EQ(window.size(), 512U);
    for (std::size_t index = 0; index < 512; ++index) {
        const bool inside = index >= 56 && index < 456;
        // EXPECT_EQ compares floats exactly, so this calculation stays in single precision;
        // doubles could differ in the last bits. Index 455 gives 399 / 399, a full turn, and the
        // window ends at 0 just as it starts.
        const float expected =
            inside ? 0.5F * (1.0F - std::cos(float(index - 56) * 6.283185F / 399.0F)) : 0.0F;
        EXPECT_EQ(window[index], expected) << index;
    }
    EXPECT_EQ(window[56], 0.0F);
    EXPECT_EQ(window[455], 0.0F);
}

TEST(CohereMelSpectrogramTests, CollapsedFiltersStayFinite) {
    CohereMelSpectrogram::Config config;
    // Equal limits put the mel points on one frequency, which makes the triangles zero wide;
    // dividing by that width would give NaN or infinity.
    config.fMin = 1000.0F;
    config.fMax = 1000.0F;
    config.nMels = 4;
    const CohereMelSpectrogram collapsed(config);
    for (const std::vector<float>& row : collapsed.melFilter()) {
        for (const float weight : row) {
            ASSERT_TRUE(std::isfinite(weight));
        }
    }
    const CohereMelSpectrogram::Output output = collapsed.compute(toneOverNoise(1600));
    for (const std::vector<float>& row : output.mel) {
        for (const float value : row) {
            ASSERT_TRUE(std::isfinite(value));
        }
    }
}

TEST(CohereMelSpectrogramTests, ConfigurationsWithoutFramesAreRefused) {
    // The frame count divides by the hop and the symmetric window divides by its length minus one,
    // so a hop of 0 or a window of 1 would divide by zero.
    CohereMelSpectrogram::Config noHop;
    noHop.hopLength = 0;
    EXPECT_THROW(CohereMelSpectrogram{noHop}, std::invalid_argument);
    CohereMelSpectrogram::Config noWindow;
    noWindow.winLength = 1;
    EXPECT_THROW(CohereMelSpectrogram{noWindow}, std::invalid_argument);
}

TEST(CohereMelSpectrogramTests, PadOrTruncateFitsEveryRowToTheWidth) {
    const CohereMelSpectrogram::Fitted padded =
        CohereMelSpectrogram::padOrTruncate(Matrix{{1.0F, 2.0F}, {3.0F, 4.0F}}, 1, 3500);
    // Padding widens the rows but does not raise the count of valid frames.
    EXPECT_EQ(padded.featureLength, 1);
    for (const std::vector<float>& row : padded.mel) {
        ASSERT_EQ(row.size(), 3500U);
        EXPECT_EQ(std::count(row.begin() + 2, row.end(), 0.0F), 3498);
    }
    EXPECT_EQ(padded.mel[1][1], 4.0F);

    // The 3999 valid frames are capped at the width, 3500, along with the rows.
    const CohereMelSpectrogram::Fitted cut =
        CohereMelSpectrogram::padOrTruncate(Matrix(2, std::vector<float>(4000, 1.0F)), 3999, 3500);
    EXPECT_EQ(cut.featureLength, 3500);
    EXPECT_EQ(cut.mel[1].size(), 3500U);

    EXPECT_EQ(CohereMelSpectrogram::padOrTruncate(Matrix{}, 5, 3500).featureLength, 0);
    // The first row already has the asked width and the second, with one value, is expected back
    // just as short.
    const CohereMelSpectrogram::Fitted same =
        CohereMelSpectrogram::padOrTruncate(Matrix{{1.0F, 2.0F, 3.0F}, {4.0F}}, 3, 3);
    EXPECT_EQ(same.mel, (Matrix{{1.0F, 2.0F, 3.0F}, {4.0F}}));
    EXPECT_EQ(same.featureLength, 3);
}

} // namespace
} // namespace kestrune
