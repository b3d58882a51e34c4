#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kestrune {

// The normalised log-mel spectrogram of a reference recording, as the
// reference encoder takes it: a centred power spectrum (reflect-padded,
// periodic Hann window centred in the transform, unscaled forward DFT by
// KissFFT) on HTK triangular filters without area normalisation, then
// (ln(logEps + energy) − mean) / std. The window, the filters and the
// transform plan are made once; the extractor is immutable afterwards and
// any number of threads may call compute at the same time.
class StyleTTS2MelExtractor {
public:
    struct Spectrogram {
        // Band-major [nMels, frames]: band m at frame t is at m × frames + t.
        std::vector<float> mel;
        std::int64_t frames = 0;
    };

    // Throws std::invalid_argument unless nFFT ≥ 1, 0 ≤ winLength ≤ nFFT,
    // hopLength ≥ 1 and nMels ≥ 0.
    StyleTTS2MelExtractor(std::int64_t nFFT, std::int64_t winLength, std::int64_t hopLength,
                          std::int64_t nMels, std::int64_t filterSampleRate, float mean, float std,
                          float logEpsilon);
    // The engine's extractor, from StyleTTS2Constants.
    static StyleTTS2MelExtractor engineDefault();

    ~StyleTTS2MelExtractor();
    StyleTTS2MelExtractor(StyleTTS2MelExtractor&&) noexcept;
    StyleTTS2MelExtractor& operator=(StyleTTS2MelExtractor&&) noexcept;

    // The spectrogram of mono samples; empty audio gives one frame. Without a
    // transform plan every value is (ln(logEps) − mean) / std.
    Spectrogram compute(std::span<const float> audio) const;

    std::int64_t nFFT() const { return nFFT_; }
    std::int64_t winLength() const { return winLength_; }
    std::int64_t hopLength() const { return hopLength_; }
    std::int64_t nMels() const { return nMels_; }
    std::int64_t nFreqBins() const { return nFreqBins_; }
    const std::vector<float>& window() const { return window_; }
    // nMels × nFreqBins weights, band-major.
    const std::vector<float>& melFilterbankFlat() const { return melFilterbankFlat_; }

    // The periodic Hann window of winLength samples centred in nFFT zeros.
    static std::vector<float> hannWindowPadded(std::int64_t winLength, std::int64_t nFFT);
    // HTK-scale triangular filters, band-major [nMels, nFFT / 2 + 1].
    static std::vector<float> htkMelFilterbank(std::int64_t nMels, std::int64_t nFFT,
                                               std::int64_t sampleRate, float fMin, float fMax);
    // `pad` mirrored samples at each end, the edge sample excluded, indices
    // clamped into the signal; an empty signal gives 2 × pad zeros.
    static std::vector<float> reflectPad(std::span<const float> x, std::int64_t pad);

private:
    struct Plan;

    std::int64_t nFFT_;
    std::int64_t winLength_;
    std::int64_t hopLength_;
    std::int64_t nMels_;
    float mean_;
    float std_;
    float logEps_;
    std::vector<float> window_;
    std::vector<float> melFilterbankFlat_;
    std::int64_t nFreqBins_;
    std::unique_ptr<Plan> plan_;
};

} // namespace kestrune
