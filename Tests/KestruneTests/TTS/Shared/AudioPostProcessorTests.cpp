/*
 * Checks audio filters that change float samples in place, against a second implementation in
 * double precision and against small cases that can be worked out by hand. testSignal makes a
 * repeatable input, the functions in reference give the expected output, and expectClose allows
 * for float rounding. The combined call is compared with the same filters nested in its order:
 * rumble removal, then de-essing, then smoothing if asked for. Buffers too short to filter and NaN
 * samples have tests of their own.
 */
#include "Kestrune/TTS/Shared/AudioPostProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace kestrune {
namespace {

// The same filters worked out independently in double precision.
namespace reference {

// Only differences between neighbouring samples feed the state, which fades by alpha at each step.
// At 24000 Hz with a cutoff of 80 Hz, rc is about 0.00199 and alpha about 0.9795, so slow movement
// dies away and fast movement passes.
std::vector<double> highPass(std::vector<double> x, double rate, double cutoff) {
    if (x.size() < 2) {
        return x;
    }
    const double rc = 1.0 / (2.0 * std::numbers::pi * cutoff);
    const double alpha = rc / (rc + 1.0 / rate);
    // The copy keeps the first sample as it was, while the state starts at zero and not at that
    // sample. Starting it at x[0] would leave a slowly fading offset in the output.
    std::vector<double> y = x;
    double state = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        state = alpha * (state + x[i] - x[i - 1]);
        y[i] = state;
    }
    return y;
}

std::vector<double> lowPass(std::vector<double> x, double rate, double cutoff) {
    if (x.size() < 2) {
        return x;
    }
    const double rc = 1.0 / (2.0 * std::numbers::pi * cutoff);
    const double dt = 1.0 / rate;
    const double alpha = dt / (dt + rc);
    for (std::size_t i = 1; i < x.size(); ++i) {
        // x[i - 1] has already been overwritten with filtered output, and this feedback makes the
        // filter recursive. The two weights add up to 1, so a constant signal keeps its level.
        x[i] = (1.0 - alpha) * x[i - 1] + alpha * x[i];
    }
    return x;
}

// Direct form I of the high shelf, a different arrangement of the same
// difference equation.
std::vector<double> highShelf(const std::vector<double>& x, double rate, double cutoff,
                              double gainDb) {
    // The equation reaches two samples back, and the filter under test leaves shorter buffers
    // unchanged, so the reference has to do the same.
    if (x.size() < 3) {
        return x;
    }
    // Division by 40 makes this the square root of the amplitude gain: -12 dB gives about 0.501,
    // and the top of the band ends up scaled by its square, about 0.251.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * cutoff / rate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / 1.414;
    const double k = 2.0 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) - (a - 1) * c + k;
    // Dividing by a0 sets the leading feedback coefficient to 1, so den holds only the other two.
    // At 0 dB, a is 1, b[0] becomes 1 and b[1] and b[2] equal den, so the output equals the input.
    const double b[3] = {a * ((a + 1) + (a - 1) * c + k) / a0,
                         -2 * a * ((a - 1) + (a + 1) * c) / a0,
                         a * ((a + 1) + (a - 1) * c - k) / a0};
    const double den[2] = {2 * ((a - 1) - (a + 1) * c) / a0, ((a + 1) - (a - 1) * c - k) / a0};
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        double value = b[0] * x[n];
        // Samples before the start of the buffer count as zero.
        if (n >= 1) {
            value += b[1] * x[n - 1] - den[0] * y[n - 1];
        }
        if (n >= 2) {
            value += b[2] * x[n - 2] - den[1] * y[n - 2];
        }
        y[n] = value;
    }
    return y;
}

} // namespace reference

// Speech-like test signal: a low hum, a voice band tone, a hiss band tone
// and a little deterministic noise.
std::vector<float> testSignal(std::size_t count) {
    std::vector<float> samples(count);
    // A fixed seed gives the same noise in every run, and unsigned arithmetic wraps around by
    // definition, so the sequence is the same on every platform.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 24000.0;
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which scale to a value from 0 up to but not including 1 and
        // then to noise within 0.05 of zero. With the tones the sum stays below 0.96.
        const double noise = (static_cast<double>(seed >> 8) / double(1u << 24) - 0.5) * 0.1;
        samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 40 * t) +
                                        0.4 * std::sin(2 * std::numbers::pi * 440 * t) +
                                        0.2 * std::sin(2 * std::numbers::pi * 8000 * t) + noise);
    }
    return samples;
}

std::vector<double> widened(const std::vector<float>& samples) {
    return {samples.begin(), samples.end()};
}

void expectClose(const std::vector<float>& actual, const std::vector<double>& expected) {
    // The sizes must agree before expected is indexed. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_NEAR(actual[i], expected[i], 2e-5) << "sample " << i;
    }
}

TEST(AudioPostProcessorTests, FiltersMatchADoublePrecisionReference) {
    const std::vector<float> input = testSignal(4800);

    std::vector<float> rumble = input;
    AudioPostProcessor::removeRumble(rumble, 24000, 80);
    expectClose(rumble, reference::highPass(widened(input), 24000, 80));

    std::vector<float> smooth = input;
    AudioPostProcessor::smoothHighFrequencies(smooth, 24000, 10000);
    expectClose(smooth, reference::lowPass(widened(input), 24000, 10000));

    // Called directly, the de-esser also accepts a boost, so 6 dB is tried next to the two cuts.
    for (const float gainDb : {-3.0f, -12.0f, 6.0f}) {
        std::vector<float> shelf = input;
        AudioPostProcessor::deEss(shelf, 24000, 6000, gainDb);
        expectClose(shelf, reference::highShelf(widened(input), 24000, 6000, gainDb));
    }

    std::vector<float> chained = input;
    // The combined call takes no cutoffs; this comparison pins its own at 80, 6000 and 10000 Hz.
    AudioPostProcessor::applyTtsPostProcessing(chained, 24000, -3, true);
    expectClose(chained, reference::lowPass(
                             reference::highShelf(reference::highPass(widened(input), 24000, 80),
                                                  24000, 6000, -3),
                             24000, 10000));
}

TEST(AudioPostProcessorTests, DeEssingLowersOnlyTheHighBand) {
    // A 440 Hz tone passes; an 11 kHz tone loses about the asked 12 dB.
    const auto rms = [](const std::vector<float>& x, std::size_t from) {
        double sum = 0;
        for (std::size_t i = from; i < x.size(); ++i) {
            sum += double(x[i]) * x[i];
        }
        return std::sqrt(sum / double(x.size() - from));
    };
    for (const auto& [frequency, expectedDb] : {std::pair{440.0, 0.0}, std::pair{11000.0, -12.0}}) {
        std::vector<float> tone(24000);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            tone[i] =
                static_cast<float>(std::sin(2 * std::numbers::pi * frequency * double(i) / 24000));
        }
        // The first 1000 samples are left out of both measurements, as the filter needs time to
        // settle from its zero start.
        const double before = rms(tone, 1000);
        AudioPostProcessor::deEss(tone, 24000, 6000, -12);
        EXPECT_NEAR(20 * std::log10(rms(tone, 1000) / before), expectedDb, 1.0) << frequency;
    }
}

TEST(AudioPostProcessorTests, ExactSmallCases) {
    std::vector<float> steady{1, 1, 1};
    AudioPostProcessor::removeRumble(steady, 24000, 80);
    // The first sample is kept, then each step computes alpha * (0 + 1 - 1), which is exactly 0.
    EXPECT_EQ(steady, (std::vector<float>{1, 0, 0}));

    std::vector<float> constant(100, 0.25f);
    AudioPostProcessor::smoothHighFrequencies(constant, 24000, 10000);
    for (const float sample : constant) {
        EXPECT_FLOAT_EQ(sample, 0.25f);
    }

    const std::vector<float> input = testSignal(500);
    std::vector<float> flat = input;
    AudioPostProcessor::deEss(flat, 24000, 6000, 0);
    expectClose(flat, widened(input));

    // No de-essing asked for and no smoothing: the rumble filter alone.
    std::vector<float> chained = input;
    std::vector<float> rumbleOnly = input;
    AudioPostProcessor::applyTtsPostProcessing(chained, 24000, 0, false);
    AudioPostProcessor::removeRumble(rumbleOnly, 24000, 80);
    EXPECT_EQ(chained, rumbleOnly);
    chained = input;
    // A positive gain is treated like 0 here: the combined call only ever cuts, and the result
    // must match bit for bit.
    AudioPostProcessor::applyTtsPostProcessing(chained, 24000, 2, false);
    EXPECT_EQ(chained, rumbleOnly);
}

TEST(AudioPostProcessorTests, ShortBuffersAreLeftAlone) {
    for (const std::vector<float>& original :
         {std::vector<float>{}, std::vector<float>{0.5f}, std::vector<float>{0.5f, -0.5f}}) {
        std::vector<float> samples = original;
        AudioPostProcessor::deEss(samples, 24000, 6000, -12);
        EXPECT_EQ(samples, original);
        // The pair is excluded because the two first-order filters already work on two samples;
        // the rumble filter would turn -0.5 into about -0.98.
        if (original.size() < 2) {
            AudioPostProcessor::removeRumble(samples, 24000, 80);
            AudioPostProcessor::smoothHighFrequencies(samples, 24000, 10000);
            EXPECT_EQ(samples, original);
        }
    }

    // Two samples with de-essing asked for: only the rumble filter (and the
    // smoothing when asked) runs.
    const std::vector<float> pair{0.5f, -0.5f};
    for (const bool smoothing : {false, true}) {
        std::vector<float> chained = pair;
        std::vector<float> expected = pair;
        AudioPostProcessor::applyTtsPostProcessing(chained, 24000, -3, smoothing);
        AudioPostProcessor::removeRumble(expected, 24000, 80);
        if (smoothing) {
            AudioPostProcessor::smoothHighFrequencies(expected, 24000, 10000);
        }
        EXPECT_EQ(chained, expected);
    }
}

TEST(AudioPostProcessorTests, NotANumberRunsThroughWithoutHarm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> samples{0.1f, 0.2f, nan, 0.3f, 0.4f};
    AudioPostProcessor::applyTtsPostProcessing(samples, 24000, -3, true);
    ASSERT_EQ(samples.size(), 5u);
    // The recursions carry the bad value on from where it entered.
    EXPECT_TRUE(std::isnan(samples[2]));
    EXPECT_TRUE(std::isnan(samples[4]));

    // With the NaN in front, sample 0 is kept as it is and sample 1 still subtracts it, so both
    // come out as NaN.
    std::vector<float> first{nan, 1.0f, 1.0f};
    AudioPostProcessor::removeRumble(first, 24000, 80);
    EXPECT_TRUE(std::isnan(first[0]));
    EXPECT_TRUE(std::isnan(first[1]));
}

} // namespace
} // namespace kestrune
