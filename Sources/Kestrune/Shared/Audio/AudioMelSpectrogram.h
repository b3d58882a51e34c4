#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// Log-mel spectrograms of mono 32-bit float audio (KissFFT real transforms,
// the Slaney mel scale, the filterbank applied with OpenBLAS). Configured once;
// then turns audio into a mel matrix in one of three layouts. The flat
// layouts reuse work buffers owned by the object, so one object serves one
// caller at a time.
class AudioMelSpectrogram {
public:
    enum class PaddingMode {
        // nFFT / 2 zeros at both ends of the audio.
        center,
        // The caller has padded already.
        prePadded,
    };

    enum class LogFloorMode {
        // log(value + floor)
        additive,
        // log(max(value, floor))
        clamped,
    };

    struct Matrix {
        // [1][nMels][frames]
        std::vector<std::vector<std::vector<float>>> mel;
        int melLength = 0;
    };

    struct FlatResult {
        std::vector<float> mel;
        // Real frames.
        int melLength = 0;
        // Frames after padding to a multiple of padTo.
        int numFrames = 0;
    };

    // The defaults are those of the streaming recognizer and the Sortformer
    // diarizer: 16 kHz, 128 bands, a 512-point transform, hop 160, a
    // symmetric window of 400, pre-emphasis 0.97 and an additive floor of
    // 2^-24. A padTo below 1 is stored as 1.
    explicit AudioMelSpectrogram(int sampleRate = 16000, int nMels = 128, int nFFT = 512,
                                 int hopLength = 160, int winLength = 400, float preemph = 0.97F,
                                 int padTo = 1, float logFloor = 0x1p-24F,
                                 LogFloorMode logFloorMode = LogFloorMode::additive,
                                 bool windowPeriodic = false);
    ~AudioMelSpectrogram();
    AudioMelSpectrogram(const AudioMelSpectrogram&) = delete;
    AudioMelSpectrogram& operator=(const AudioMelSpectrogram&) = delete;

    // No pre-emphasis and no padding; the window sits at the start of each
    // transform frame.
    Matrix compute(std::span<const float> audio) const;
    // Mel-major: band m of frame t at m * numFrames + t. lastAudioSample is
    // the sample before audio, for pre-emphasis across calls.
    FlatResult computeFlat(std::span<const float> audio, float lastAudioSample = 0.0F);
    // Frame-major: band m of frame t at t * nMels + m. An expected frame
    // count, when given, replaces the natural one.
    FlatResult computeFlatTransposed(std::span<const float> audio, float lastAudioSample,
                                     PaddingMode paddingMode,
                                     std::optional<int> expectedFrameCount = std::nullopt);
    FlatResult computeFlatTransposed(std::span<const float> audio, float lastAudioSample = 0.0F);

    std::vector<float> getHannWindow() const { return hannWindow_; }
    std::vector<std::vector<float>> getFilterbank() const { return melFilterbank_; }
    int nFFT() const { return nFFT_; }
    int nMels() const { return nMels_; }
    int padTo() const { return padTo_; }

    static std::vector<float> createHannWindow(int length, bool periodic);
    static std::vector<std::vector<float>> createMelFilterbank(int nFFT, int nMels, int sampleRate,
                                                               float fMin, float fMax);
    // The power spectrum (nFFT / 2 + 1 bins) of the first nFFT samples of a
    // frame (shorter frames are zero-extended), with fresh buffers.
    std::vector<float> computePowerSpectrum(std::span<const float> frame) const;

private:
    struct Transform;

    // Frame → powerSpec_, through the object's own buffers.
    void computePowerSpectrumInPlace();
    // Band energies of powerSpec_ into melEnergies_ (one matrix-vector product).
    void applyMelFilterbankInPlace();
    std::vector<float> applyMelFilterbank(std::span<const float> powerSpec) const;
    float logValue(float energy) const;
    // Writes the windowed frame that starts at padded[start] into frame_.
    void loadFrame(std::span<const float> padded, long long start);
    FlatResult emptyResult() const;

    int sampleRate_;
    int nFFT_;
    int hopLength_;
    int winLength_;
    float fMin_;
    float fMax_;
    float preemph_;
    float logFloor_;
    LogFloorMode logFloorMode_;
    int nMels_;
    int padTo_;
    bool windowPeriodic_;

    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
    std::vector<float> melFilterbankFlat_;
    std::unique_ptr<Transform> transform_;

    std::vector<float> frame_;
    std::vector<float> powerSpec_;
    std::vector<float> melEnergies_;
};

} // namespace kestrune
