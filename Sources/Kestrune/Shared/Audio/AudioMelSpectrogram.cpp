#include "AudioMelSpectrogram.h"

#include "Kestrune/Shared/Math/BlasLibrary.h"

#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrune {
namespace {

// Slaney mel scale, in single precision with these exact constants.
constexpr float linearStep = 66.666664F;
constexpr float breakFrequency = 1000.0F;
constexpr float breakMel = 15.000001F;
constexpr float logStep = 0.068751775F;
// The single-precision value of the decimal 6.283185, one unit in the last
// place below the float nearest to 2π.
constexpr float twoPi = 6.283185F;

float hzToMel(float hz) {
    if (hz < breakFrequency) {
        return hz / linearStep;
    }
    return breakMel + std::log(hz / breakFrequency) / logStep;
}

float melToHz(float mel) {
    if (mel >= breakMel) {
        return std::exp((mel - breakMel) * logStep) * breakFrequency;
    }
    return mel * linearStep;
}

} // namespace

// A forward real transform of one length: KissFFT's real transform for even
// lengths, its complex one otherwise. Its output is not scaled.
struct AudioMelSpectrogram::Transform {
    explicit Transform(int length) : length(length) {
        if (length % 2 == 0) {
            real = kiss_fftr_alloc(length, 0, nullptr, nullptr);
        } else {
            complex = kiss_fft_alloc(length, 0, nullptr, nullptr);
            complexIn.resize(std::size_t(length));
        }
        out.resize(std::size_t(length));
    }
    ~Transform() {
        kiss_fftr_free(real);
        kiss_fft_free(complex);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    bool valid() const { return real != nullptr || complex != nullptr; }

    // power[k] = re² + im² for k = 0 … length / 2.
    void power(const float* input, float* power) {
        if (real != nullptr) {
            kiss_fftr(real, input, out.data());
        } else {
            for (int index = 0; index < length; ++index) {
                complexIn[std::size_t(index)] = {input[index], 0.0F};
            }
            kiss_fft(complex, complexIn.data(), out.data());
        }
        const int bins = length / 2 + 1;
        for (int bin = 0; bin < bins; ++bin) {
            const kiss_fft_cpx value = out[std::size_t(bin)];
            power[bin] = value.r * value.r + value.i * value.i;
        }
    }

    int length;
    kiss_fftr_cfg real = nullptr;
    kiss_fft_cfg complex = nullptr;
    std::vector<kiss_fft_cpx> complexIn;
    std::vector<kiss_fft_cpx> out;
};

AudioMelSpectrogram::AudioMelSpectrogram(int sampleRate, int nMels, int nFFT, int hopLength,
                                         int winLength, float preemph, int padTo, float logFloor,
                                         LogFloorMode logFloorMode, bool windowPeriodic)
    : sampleRate_(sampleRate)
    , nFFT_(nFFT)
    , hopLength_(std::max(hopLength, 1))
    , winLength_(winLength)
    , fMin_(0.0F)
    , fMax_(float(sampleRate) / 2.0F)
    , preemph_(preemph)
    , logFloor_(logFloor)
    , logFloorMode_(logFloorMode)
    , nMels_(nMels)
    , padTo_(std::max(padTo, 1))
    , windowPeriodic_(windowPeriodic)
    , hannWindow_(createHannWindow(winLength, windowPeriodic))
    , melFilterbank_(createMelFilterbank(nFFT, nMels, sampleRate, fMin_, fMax_))
    , frame_(std::size_t(std::max(nFFT, 0)), 0.0F)
    , powerSpec_(std::size_t(std::max(nFFT / 2 + 1, 0)), 0.0F)
    , melEnergies_(std::size_t(std::max(nMels, 0)), 0.0F) {
    melFilterbankFlat_.reserve(std::size_t(std::max(nMels, 0)) * powerSpec_.size());
    for (const std::vector<float>& row : melFilterbank_) {
        melFilterbankFlat_.insert(melFilterbankFlat_.end(), row.begin(), row.end());
    }
    if (nFFT > 0) {
        auto transform = std::make_unique<Transform>(nFFT);
        if (transform->valid()) {
            transform_ = std::move(transform);
        }
    }
}

AudioMelSpectrogram::~AudioMelSpectrogram() = default;

std::vector<float> AudioMelSpectrogram::createHannWindow(int length, bool periodic) {
    std::vector<float> window(std::size_t(std::max(length, 0)));
    const int span = periodic ? length : length - 1;
    if (span == 0) {
        // A one-sample symmetric window has no period to divide by; it passes
        // its sample unchanged instead of yielding 0 / 0.
        std::fill(window.begin(), window.end(), 1.0F);
        return window;
    }
    for (int index = 0; index < length; ++index) {
        window[std::size_t(index)] = (1.0F - std::cos(float(index) * twoPi / float(span))) * 0.5F;
    }
    return window;
}

std::vector<std::vector<float>> AudioMelSpectrogram::createMelFilterbank(int nFFT, int nMels,
                                                                         int sampleRate, float fMin,
                                                                         float fMax) {
    const int bins = std::max(nFFT / 2 + 1, 0);
    const float melMin = hzToMel(fMin);
    const float melMax = hzToMel(fMax);
    std::vector<float> edges(std::size_t(std::max(nMels + 2, 0)));
    for (int index = 0; index < nMels + 2; ++index) {
        edges[std::size_t(index)] =
            melToHz(melMin + ((melMax - melMin) * float(index)) / float(nMels + 1));
    }
    std::vector<float> frequencies(static_cast<std::size_t>(bins));
    for (int bin = 0; bin < bins; ++bin) {
        frequencies[std::size_t(bin)] = (float(sampleRate) * float(bin)) / float(nFFT);
    }
    std::vector<std::vector<float>> filterbank(std::size_t(std::max(nMels, 0)),
                                               std::vector<float>(std::size_t(bins), 0.0F));
    for (int band = 0; band < nMels; ++band) {
        const float left = edges[std::size_t(band)];
        const float centre = edges[std::size_t(band) + 1];
        const float right = edges[std::size_t(band) + 2];
        const float scale = 2.0F / (right - left);
        std::vector<float>& row = filterbank[std::size_t(band)];
        for (int bin = 0; bin < bins; ++bin) {
            const float frequency = frequencies[std::size_t(bin)];
            if (left <= frequency && frequency < centre) {
                row[std::size_t(bin)] = (scale * (frequency - left)) / (centre - left);
            } else if (centre <= frequency && frequency <= right) {
                row[std::size_t(bin)] = (scale * (right - frequency)) / (right - centre);
            }
        }
    }
    return filterbank;
}

std::vector<float> AudioMelSpectrogram::computePowerSpectrum(std::span<const float> frame) const {
    std::vector<float> power(powerSpec_.size(), 0.0F);
    if (!transform_) {
        return power;
    }
    std::vector<float> input(std::size_t(nFFT_), 0.0F);
    std::copy_n(frame.begin(), std::min(frame.size(), input.size()), input.begin());
    transform_->power(input.data(), power.data());
    return power;
}

void AudioMelSpectrogram::computePowerSpectrumInPlace() {
    if (transform_) {
        transform_->power(frame_.data(), powerSpec_.data());
    }
}

std::vector<float> AudioMelSpectrogram::applyMelFilterbank(std::span<const float> powerSpec) const {
    std::vector<float> energies(std::size_t(std::max(nMels_, 0)), 0.0F);
    for (std::size_t band = 0; band < energies.size(); ++band) {
        float sum = 0.0F;
        const std::vector<float>& row = melFilterbank_[band];
        for (std::size_t bin = 0; bin < row.size() && bin < powerSpec.size(); ++bin) {
            sum += row[bin] * powerSpec[bin];
        }
        energies[band] = sum;
    }
    return energies;
}

void AudioMelSpectrogram::applyMelFilterbankInPlace() {
    if (nMels_ < 1 || powerSpec_.empty()) {
        return;
    }
    const int bins = int(powerSpec_.size());
    BlasLibrary::shared().sgemv(CblasRowMajor, CblasNoTrans, nMels_, bins, 1.0F,
                                melFilterbankFlat_.data(), bins, powerSpec_.data(), 1, 0.0F,
                                melEnergies_.data(), 1);
}

float AudioMelSpectrogram::logValue(float energy) const {
    if (logFloorMode_ == LogFloorMode::additive) {
        return std::log(energy + logFloor_);
    }
    return energy <= logFloor_ ? std::log(logFloor_) : std::log(energy);
}

void AudioMelSpectrogram::loadFrame(std::span<const float> padded, long long start) {
    std::fill(frame_.begin(), frame_.end(), 0.0F);
    const long long offset = (nFFT_ - winLength_) / 2;
    const long long first = start + offset;
    const long long count =
        std::min<long long>(winLength_, static_cast<long long>(padded.size()) - first);
    const long long firstIndex = std::max<long long>(0, -offset);
    const long long endIndex = std::min<long long>(count, nFFT_ - offset);
    for (long long index = firstIndex; index < endIndex; ++index) {
        frame_[std::size_t(offset + index)] =
            padded[std::size_t(first + index)] * hannWindow_[std::size_t(index)];
    }
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::emptyResult() const {
    return {std::vector<float>(std::size_t(std::max(nMels_, 0)), 0.0F), 0, 1};
}

AudioMelSpectrogram::Matrix AudioMelSpectrogram::compute(std::span<const float> audio) const {
    const auto length = static_cast<long long>(audio.size());
    const long long frames = (length - winLength_) / hopLength_ + 1;
    Matrix result;
    if (frames < 1) {
        return result;
    }
    result.mel.assign(
        1, std::vector<std::vector<float>>(std::size_t(std::max(nMels_, 0)),
                                           std::vector<float>(std::size_t(frames), 0.0F)));
    std::vector<float> frame(static_cast<std::size_t>(nFFT_));
    for (long long t = 0; t < frames; ++t) {
        std::fill(frame.begin(), frame.end(), 0.0F);
        for (long long j = 0; j < winLength_ && j < nFFT_; ++j) {
            const long long position = t * hopLength_ + j;
            if (position < length) {
                frame[std::size_t(j)] = audio[std::size_t(position)] * hannWindow_[std::size_t(j)];
            }
        }
        const std::vector<float> energies = applyMelFilterbank(computePowerSpectrum(frame));
        for (std::size_t band = 0; band < energies.size(); ++band) {
            result.mel[0][band][std::size_t(t)] = logValue(energies[band]);
        }
    }
    result.melLength = int(frames);
    return result;
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlat(std::span<const float> audio,
                                                                 float lastAudioSample) {
    const auto length = static_cast<long long>(audio.size());
    const long long pad = nFFT_ / 2;
    const long long paddedLength = length + 2 * pad;
    const long long frames = (paddedLength - winLength_) / hopLength_ + 1;
    if (frames < 1 || audio.empty()) {
        return emptyResult();
    }
    const long long paddedFrames = ((frames - 1) / padTo_ + 1) * padTo_;

    std::vector<float> padded(std::size_t(paddedLength), 0.0F);
    padded[std::size_t(pad)] = audio[0] - lastAudioSample * preemph_;
    for (long long j = 1; j < length; ++j) {
        padded[std::size_t(pad + j)] = audio[std::size_t(j)] - preemph_ * audio[std::size_t(j - 1)];
    }

    FlatResult result{std::vector<float>(std::size_t(nMels_ * paddedFrames), 0.0F), int(frames),
                      int(paddedFrames)};
    for (long long t = 0; t < frames; ++t) {
        loadFrame(padded, t * hopLength_);
        computePowerSpectrumInPlace();
        applyMelFilterbankInPlace();
        for (long long band = 0; band < nMels_; ++band) {
            result.mel[std::size_t(band * paddedFrames + t)] =
                logValue(melEnergies_[std::size_t(band)]);
        }
    }
    return result;
}

AudioMelSpectrogram::FlatResult
AudioMelSpectrogram::computeFlatTransposed(std::span<const float> audio, float lastAudioSample) {
    return computeFlatTransposed(audio, lastAudioSample, PaddingMode::center);
}

AudioMelSpectrogram::FlatResult
AudioMelSpectrogram::computeFlatTransposed(std::span<const float> audio, float lastAudioSample,
                                           PaddingMode paddingMode,
                                           std::optional<int> expectedFrameCount) {
    const auto length = static_cast<long long>(audio.size());
    long long pad = 0;
    long long frames = 0;
    if (paddingMode == PaddingMode::prePadded) {
        frames = std::max<long long>((length - nFFT_) / hopLength_ + 1, 0);
    } else {
        pad = nFFT_ / 2;
        frames = (length + 2 * pad - winLength_) / hopLength_ + 1;
    }
    if (expectedFrameCount) {
        frames = *expectedFrameCount;
    }
    if (frames < 1 || audio.empty()) {
        return emptyResult();
    }
    const long long paddedFrames = ((frames + padTo_ - 1) / padTo_) * padTo_;
    const long long paddedLength = length + 2 * pad;

    std::vector<float> padded(std::size_t(paddedLength), 0.0F);
    if (preemph_ == 0.0F) {
        std::copy(audio.begin(), audio.end(), padded.begin() + pad);
    } else {
        padded[std::size_t(pad)] = audio[0] - lastAudioSample * preemph_;
        for (long long j = 1; j < length; ++j) {
            padded[std::size_t(pad + j)] =
                audio[std::size_t(j)] - preemph_ * audio[std::size_t(j - 1)];
        }
    }

    FlatResult result{std::vector<float>(std::size_t(nMels_ * paddedFrames), 0.0F), int(frames),
                      int(paddedFrames)};
    for (long long t = 0; t < frames; ++t) {
        loadFrame(padded, t * hopLength_);
        computePowerSpectrumInPlace();
        applyMelFilterbankInPlace();
        float* row = result.mel.data() + t * nMels_;
        for (long long band = 0; band < nMels_; ++band) {
            row[band] = logValue(melEnergies_[std::size_t(band)]);
        }
    }
    return result;
}

} // namespace kestrune
