/*
 * Turns audio samples into a normalised log-mel spectrogram. The constructor precomputes the
 * window, the mel filters and the transform plan, and compute() reuses them for each frame. A
 * frame passes through windowing, Fourier transform, power, mel weighting, and finally log and
 * normalisation. The audio is padded by reflection first, so frames are centred on their samples.
 */
#include "StyleTTS2MelExtractor.h"

#include "Kestrune/TTS/StyleTTS2/StyleTTS2Constants.h"

#include <kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kestrune {

namespace {

// 2π as the window is defined with it.
constexpr float hannTwoPi = 6.283185F;

// The HTK mel scale, on which 700 Hz is about 781 mel. htkMelToHz() is its inverse; the two must
// change together or the filter edges shift.
float htkHzToMel(float hz) {
    return 2595.0F * std::log10(1.0F + hz / 700.0F);
}
float htkMelToHz(float mel) {
    return (std::pow(10.0F, mel / 2595.0F) - 1.0F) * 700.0F;
}

} // namespace

// The complex forward transform of length nFFT; absent when KissFFT refuses
// the length.
struct StyleTTS2MelExtractor::Plan {
    struct Free {
        // The state is allocated by KissFFT, so it has to be released through KissFFT's own
        // function.
        void operator()(kiss_fft_state* state) const { kiss_fft_free(state); }
    };
    std::unique_ptr<kiss_fft_state, Free> state;
};

StyleTTS2MelExtractor::StyleTTS2MelExtractor(std::int64_t nFFT, std::int64_t winLength,
                                             std::int64_t hopLength, std::int64_t nMels,
                                             std::int64_t filterSampleRate, float mean, float std,
                                             float logEpsilon)
    : nFFT_(nFFT)
    , winLength_(winLength)
    , hopLength_(hopLength)
    , nMels_(nMels)
    , mean_(mean)
    , std_(std)
    , logEps_(logEpsilon) {
    // Runs before any buffer is sized. A negative length cast to size_t would become huge, a
    // window longer than nFFT would be written out of bounds, and a zero hop would divide by zero
    // in compute().
    if (nFFT < 1 || winLength < 0 || winLength > nFFT || hopLength < 1 || nMels < 0) {
        throw std::invalid_argument("StyleTTS2MelExtractor needs nFFT >= 1, 0 <= winLength <= "
                                    "nFFT, hopLength >= 1 and nMels >= 0");
    }
    window_ = hannWindowPadded(winLength, nFFT);
    melFilterbankFlat_ = htkMelFilterbank(nMels, nFFT, filterSampleRate, 0.0F,
                                          static_cast<float>(filterSampleRate) * 0.5F);
    nFreqBins_ = nFFT / 2 + 1;
    plan_ = std::make_unique<Plan>();
    // With null memory arguments KissFFT allocates the state itself; the 0 selects the forward
    // direction.
    plan_->state.reset(kiss_fft_alloc(static_cast<int>(nFFT), 0, nullptr, nullptr));
}

StyleTTS2MelExtractor StyleTTS2MelExtractor::engineDefault() {
    using namespace StyleTTS2Constants;
    // Follows the constructor's parameter order. Swapping two integers or two floats would still
    // compile.
    return {melNFFT,    melWinLength, melHopLength, melNMels, melFilterSampleRate,
            melLogMean, melLogStd,    melLogEpsilon};
}

// Defaulted here, where Plan is a complete type, as deleting it through the unique pointer
// requires.
StyleTTS2MelExtractor::~StyleTTS2MelExtractor() = default;
StyleTTS2MelExtractor::StyleTTS2MelExtractor(StyleTTS2MelExtractor&&) noexcept = default;
StyleTTS2MelExtractor& StyleTTS2MelExtractor::operator=(StyleTTS2MelExtractor&&) noexcept = default;

// Centres the window in nFFT samples with zeros around it. The cosine is divided by winLength, not
// winLength - 1, giving the periodic form: length 4 in 8 yields 0, 0, 0, 0.5, 1, 0.5, 0, 0.
std::vector<float> StyleTTS2MelExtractor::hannWindowPadded(std::int64_t winLength,
                                                           std::int64_t nFFT) {
    std::vector<float> window(static_cast<std::size_t>(nFFT), 0.0F);
    const std::int64_t offset = (nFFT - winLength) / 2;
    for (std::int64_t n = 0; n < winLength; ++n) {
        window[static_cast<std::size_t>(offset + n)] =
            (1.0F - std::cos(hannTwoPi * static_cast<float>(n) / static_cast<float>(winLength))) *
            0.5F;
    }
    return window;
}

std::vector<float> StyleTTS2MelExtractor::htkMelFilterbank(std::int64_t nMels, std::int64_t nFFT,
                                                           std::int64_t sampleRate, float fMin,
                                                           float fMax) {
    const std::int64_t bins = nFFT / 2 + 1;
    const float binWidth = static_cast<float>(sampleRate) / static_cast<float>(nFFT);
    const float melMin = htkHzToMel(fMin);
    const float melMax = htkHzToMel(fMax);
    // Neighbouring triangles share edges, so nMels bands need nMels + 2 points. Two bands use
    // points at 0, 1/3, 2/3 and 1 of the mel range, evenly spaced in mel and not in hertz.
    std::vector<float> edges(static_cast<std::size_t>(nMels + 2));
    for (std::int64_t point = 0; point < nMels + 2; ++point) {
        const float fraction = static_cast<float>(point) / static_cast<float>(nMels + 1);
        edges[static_cast<std::size_t>(point)] = htkMelToHz(melMin + (melMax - melMin) * fraction);
    }
    std::vector<float> filters(static_cast<std::size_t>(nMels * bins), 0.0F);
    for (std::int64_t band = 0; band < nMels; ++band) {
        const float left = edges[static_cast<std::size_t>(band)];
        const float centre = edges[static_cast<std::size_t>(band + 1)];
        const float right = edges[static_cast<std::size_t>(band + 2)];
        for (std::int64_t bin = 0; bin < bins; ++bin) {
            const float frequency = static_cast<float>(bin) * binWidth;
            float weight = 0.0F;
            // Each weight climbs from 0 at left to 1 at centre and falls back to 0 at right. With
            // edges 100, 200 and 300 Hz, bins at 150 and 250 Hz both weigh 0.5. The width tests
            // avoid dividing by zero when edges coincide.
            if (frequency < left || frequency > right) {
                weight = 0.0F;
            } else if (frequency <= centre) {
                weight = centre - left > 0.0F ? (frequency - left) / (centre - left) : 0.0F;
            } else {
                weight = right - centre > 0.0F ? (right - frequency) / (right - centre) : 0.0F;
            }
            filters[static_cast<std::size_t>(band * bins + bin)] = std::max(weight, 0.0F);
        }
    }
    return filters;
}

// Mirrors the signal without repeating the edge sample: a b c d with pad 2 becomes c b a b c d c
// b. Indices are clamped for input shorter than the padding, so a b with pad 3 becomes b b b a b a
// a a. Empty input gives zeros only.
std::vector<float> StyleTTS2MelExtractor::reflectPad(std::span<const float> x, std::int64_t pad) {
    if (pad <= 0) {
        return {x.begin(), x.end()};
    }
    const auto count = static_cast<std::int64_t>(x.size());
    if (count == 0) {
        return std::vector<float>(static_cast<std::size_t>(2 * pad), 0.0F);
    }
    std::vector<float> padded;
    padded.reserve(static_cast<std::size_t>(count + 2 * pad));
    for (std::int64_t j = 0; j < pad; ++j) {
        padded.push_back(x[static_cast<std::size_t>(std::min(count - 1, pad - j))]);
    }
    padded.insert(padded.end(), x.begin(), x.end());
    for (std::int64_t j = 0; j < pad; ++j) {
        padded.push_back(x[static_cast<std::size_t>(std::max<std::int64_t>(0, count - 2 - j))]);
    }
    return padded;
}

StyleTTS2MelExtractor::Spectrogram
StyleTTS2MelExtractor::compute(std::span<const float> audio) const {
    const std::vector<float> padded = reflectPad(audio, nFFT_ / 2);
    const auto paddedCount = static_cast<std::int64_t>(padded.size());
    // Happens only for empty audio with an odd nFFT: length 5 pads by 2 on each side, leaving 4
    // samples. With an even nFFT, empty audio yields one silent frame.
    if (paddedCount < nFFT_) {
        return {};
    }
    // Counts whole windows only. For 16 samples, nFFT 8 and hop 4, the padded length is 24 and
    // there are (24 - 8) / 4 + 1 = 5 frames.
    const std::int64_t frames = (paddedCount - nFFT_) / hopLength_ + 1;
    Spectrogram spectrogram{std::vector<float>(static_cast<std::size_t>(nMels_ * frames)), frames};
    const auto transformLength = static_cast<std::size_t>(nFFT_);
    std::vector<kiss_fft_cpx> input(transformLength);
    std::vector<kiss_fft_cpx> output(transformLength);
    std::vector<float> power(static_cast<std::size_t>(nFreqBins_));
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        const float* samples = padded.data() + frame * hopLength_;
        for (std::size_t index = 0; index < transformLength; ++index) {
            input[index] = {samples[index] * window_[index], 0.0F};
        }
        if (plan_->state) {
            kiss_fft(plan_->state.get(), input.data(), output.data());
        } else {
            // Without a plan the power is zero, so each band gets the same value as silence.
            std::fill(output.begin(), output.end(), kiss_fft_cpx{0.0F, 0.0F});
        }
        // Real input has a mirrored spectrum, so the first nFFT / 2 + 1 bins hold all the
        // information. The power is squared magnitude, with no square root.
        for (std::size_t bin = 0; bin < power.size(); ++bin) {
            power[bin] = output[bin].r * output[bin].r + output[bin].i * output[bin].i;
        }
        for (std::int64_t band = 0; band < nMels_; ++band) {
            const float* weights = melFilterbankFlat_.data() + band * nFreqBins_;
            float energy = 0.0F;
            for (std::size_t bin = 0; bin < power.size(); ++bin) {
                energy += weights[bin] * power[bin];
            }
            // Stored band by band: all frames of band 0 come first, then those of band 1. The
            // epsilon is added before the logarithm, so a positive one keeps silence finite.
            spectrogram.mel[static_cast<std::size_t>(band * frames + frame)] =
                (std::log(logEps_ + energy) - mean_) / std_;
        }
    }
    return spectrogram;
}

} // namespace kestrune
