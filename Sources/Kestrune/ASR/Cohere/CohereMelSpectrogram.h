#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace kestrune {

// The Cohere encoder's front end: pre-emphasis, centred framing, a
// symmetric Hann window centred in a power-of-two transform, the magnitude
// spectrum raised to a power, a Slaney mel filter bank, a guarded natural
// logarithm and per-bin mean and variance normalisation over the frames that
// carry audio. Immutable once built; compute() may run on several threads.
class CohereMelSpectrogram {
public:
    struct Config {
        int sampleRate = 16000;
        int winLength = 400;
        int hopLength = 160;
        int nMels = 128;
        float fMin = 0.0F;
        float fMax = 8000.0F;
        float preemph = 0.97F;
        float magPower = 2.0F;
        float logZeroGuard = 5.9604645e-8F; // 2^-24
        float cmvnEpsilon = 1e-5F;

        // The values the Cohere encoder was exported with.
        static Config defaults() { return {}; }

        friend bool operator==(const Config&, const Config&) = default;
    };

    // Features, row-major by mel bin: mel[m][t]. Only the first validFrames
    // frames carry audio; the others are zero.
    struct Output {
        std::vector<std::vector<float>> mel;
        int validFrames = 0;
    };

    struct Fitted {
        std::vector<std::vector<float>> mel;
        int featureLength = 0;
    };

    // Throws std::invalid_argument for a hop below 1 or a window below 2,
    // which give no frames, and std::runtime_error ("KissFFT setup failed
    // for n=<n>") when the transform cannot be planned.
    explicit CohereMelSpectrogram(Config config = Config::defaults());

    const Config& config() const { return config_; }
    int nFFT() const { return nFFT_; }
    const std::vector<float>& paddedWindow() const { return paddedWindow_; }
    // nMels rows of nFFT / 2 + 1 weights.
    const std::vector<std::vector<float>>& melFilter() const { return melFilter_; }

    Output compute(std::span<const float> audio) const;

    // max(samples, 0) / hop.
    int validFrameCount(std::ptrdiff_t samples) const;

    // The matrix cut or zero-padded to fixedFrames columns, and how many of
    // them are valid.
    static Fitted padOrTruncate(std::vector<std::vector<float>> mel, int validFrames,
                                int fixedFrames);

    // The smallest power of two at least winLength (1 below 2).
    static int transformSize(int winLength);

private:
    static std::vector<std::vector<float>> slaneyMelFilter(int sampleRate, int nFFT, int nMels,
                                                           float fMin, float fMax);
    static std::vector<float> centredHannWindow(int winLength, int nFFT);

    Config config_;
    int nFFT_;
    std::vector<float> paddedWindow_;
    std::vector<std::vector<float>> melFilter_;
    // melFilter_ as one nMels × (nFFT / 2 + 1) row-major block.
    std::vector<float> melFilterBlock_;
};

} // namespace kestrune
