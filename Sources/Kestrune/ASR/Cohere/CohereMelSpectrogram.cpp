/*
 * Turns audio samples into normalised log-mel features of the width the encoder needs. The
 * constructor checks the configuration and prepares the padded window and the filter bank, which
 * compute then only reads. compute pre-emphasises and pads the audio, transforms windowed frames
 * in blocks, multiplies each block by the filter bank, takes logarithms and normalises the valid
 * frames. Its buffers and transform plan are local to the call. padOrTruncate is a separate last
 * step that gives the result a fixed number of columns.
 */
#include "CohereMelSpectrogram.h"

#include "Kestrune/Shared/Math/BlasLibrary.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace {

// Slaney mel scale constants in single precision: ln(6.4) / 27 and 200 / 3.
constexpr float logStep = 0.068751775F;
constexpr float linearStep = 66.666664F;
constexpr float breakMel = 15.0F;
// The float nearest the decimal 6.283185, one unit in the last place below
// the float nearest 2π.
constexpr float twoPi = 6.283185F;
constexpr float collapsedWidth = 1e-10F;
constexpr float collapsedScale = 2e10F;
// Frames transformed before their spectra go through the filter bank.
constexpr std::size_t framesPerBlock = 64;

// Linear below 1000 Hz and logarithmic from there on. The pieces meet at breakMel, since 1000 /
// 66.67 is 15; 8000 Hz gives 15 + ln(8) / 0.06875, about 45.25. melToHz must stay the exact
// inverse, with the same break point.
float hzToMel(float hz) {
    return hz >= 1000.0F ? breakMel + std::log(hz / 1000.0F) / logStep : hz / linearStep;
}

float melToHz(float mel) {
    return mel >= breakMel ? 1000.0F * std::exp((mel - breakMel) * logStep) : mel * linearStep;
}

struct FftrDelete {
    void operator()(kiss_fftr_state* plan) const { kiss_fftr_free(plan); }
};
using FftrPlan = std::unique_ptr<kiss_fftr_state, FftrDelete>;

// KissFFT keeps scratch space in its plan, so every compute call plans its
// own transform rather than sharing one between threads.
FftrPlan makePlan(int nFFT) {
    // The real transform works on even lengths only, so an odd or too small size becomes a null
    // plan here and is reported by the same exception as a failed allocation.
    FftrPlan plan(nFFT >= 2 && nFFT % 2 == 0 ? kiss_fftr_alloc(nFFT, 0, nullptr, nullptr)
                                             : nullptr);
    if (!plan) {
        throw std::runtime_error("KissFFT setup failed for n=" + std::to_string(nFFT));
    }
    return plan;
}

float magnitudeToPower(float magnitude, float power) {
    if (power == 1.0F) {
        return magnitude;
    }
    return std::pow(magnitude, power);
}

// |X[k]|^power for k = 0 … nFFT / 2 from KissFFT's unscaled DFT.
void spectralValues(const std::vector<kiss_fft_cpx>& spectrum, float power, float* values) {
    const std::size_t bins = spectrum.size();
    // For real input of even length the first and last bins have no imaginary part, so their
    // magnitude is just the absolute real part.
    values[0] = magnitudeToPower(std::fabs(spectrum[0].r), power);
    values[bins - 1] = magnitudeToPower(std::fabs(spectrum[bins - 1].r), power);
    // A power of 2 needs no square root: the sum of squares already is the squared magnitude. A
    // bin of 3 + 4i gives 25 directly, where the general path would take 5 and raise it to the
    // power.
    if (power == 2.0F) {
        for (std::size_t bin = 1; bin + 1 < bins; ++bin) {
            values[bin] = spectrum[bin].r * spectrum[bin].r + spectrum[bin].i * spectrum[bin].i;
        }
        values[0] = spectrum[0].r * spectrum[0].r;
        values[bins - 1] = spectrum[bins - 1].r * spectrum[bins - 1].r;
        return;
    }
    for (std::size_t bin = 1; bin + 1 < bins; ++bin) {
        const float magnitude =
            std::sqrt(spectrum[bin].r * spectrum[bin].r + spectrum[bin].i * spectrum[bin].i);
        values[bin] = magnitudeToPower(magnitude, power);
    }
}

// Per-bin mean and sample-deviation normalisation of the first `valid`
// values of each row, sums in single precision.
void normalise(std::vector<std::vector<float>>& mel, int valid, float epsilon) {
    for (std::vector<float>& row : mel) {
        float sum = 0.0F;
        for (int frame = 0; frame < valid; ++frame) {
            sum += row[std::size_t(frame)];
        }
        const float mean = sum / float(valid);
        float squares = 0.0F;
        for (int frame = 0; frame < valid; ++frame) {
            const float deviation = row[std::size_t(frame)] - mean;
            squares += deviation * deviation;
        }
        float sigma = std::sqrt(squares / float(valid - 1));
        // A sum that overflowed, or the 0 / 0 of a single frame, would otherwise spread through
        // the row; sigma 0 leaves epsilon as the divisor.
        if (!std::isfinite(sigma)) {
            sigma = 0.0F;
        }
        // Epsilon keeps a constant row from dividing by zero; its values come out as 0.
        const float divisor = sigma + epsilon;
        for (int frame = 0; frame < valid; ++frame) {
            row[std::size_t(frame)] = (row[std::size_t(frame)] - mean) / divisor;
        }
    }
}

} // namespace

// nFFT_ is computed before the checks below run, which works because transformSize accepts lengths
// under 2 and returns 1 for them.
CohereMelSpectrogram::CohereMelSpectrogram(Config config)
    : config_(config), nFFT_(transformSize(config.winLength)) {
    if (config_.hopLength < 1) {
        throw std::invalid_argument("The hop length must be at least 1, not " +
                                    std::to_string(config_.hopLength) + ".");
    }
    if (config_.winLength < 2) {
        throw std::invalid_argument("The window length must be at least 2, not " +
                                    std::to_string(config_.winLength) + ".");
    }
    paddedWindow_ = centredHannWindow(config_.winLength, nFFT_);
    melFilter_ =
        slaneyMelFilter(config_.sampleRate, nFFT_, config_.nMels, config_.fMin, config_.fMax);
    // The flat copy puts the rows one after another, the layout the matrix product in compute
    // reads. It must hold the same weights as melFilter_.
    for (const std::vector<float>& row : melFilter_) {
        melFilterBlock_.insert(melFilterBlock_.end(), row.begin(), row.end());
    }
    // The plan is discarded at once. Making it here means a size that cannot be planned fails in
    // the constructor and not first in compute.
    makePlan(nFFT_);
}

// Doubles from 1 until the window fits: 400 gives 512, while 512 stays 512.
int CohereMelSpectrogram::transformSize(int winLength) {
    if (winLength < 2) {
        return 1;
    }
    int size = 1;
    while (size < winLength) {
        size *= 2;
    }
    return size;
}

std::vector<float> CohereMelSpectrogram::centredHannWindow(int winLength, int nFFT) {
    std::vector<float> padded(std::size_t(nFFT), 0.0F);
    if (winLength < 2) {
        return padded;
    }
    // A window of 400 in a transform of 512 starts at index 56, with 56 zeros on either side.
    // Dividing by winLength - 1 makes the window symmetric, with both end samples at or close to
    // zero; it is also why lengths under 2 return early.
    const std::size_t offset = std::size_t((nFFT - winLength) / 2);
    const float span = float(winLength - 1);
    for (int index = 0; index < winLength; ++index) {
        padded[offset + std::size_t(index)] = 0.5F * (1.0F - std::cos(float(index) * twoPi / span));
    }
    return padded;
}

std::vector<std::vector<float>>
CohereMelSpectrogram::slaneyMelFilter(int sampleRate, int nFFT, int nMels, float fMin, float fMax) {
    const int bins = nFFT / 2 + 1;
    std::vector<float> frequencies(static_cast<std::size_t>(bins));
    for (int bin = 0; bin < bins; ++bin) {
        // Bin centres are sampleRate / nFFT apart: 16000 / 512 is 31.25 Hz, so bin 256 lies at
        // 8000 Hz.
        frequencies[std::size_t(bin)] = float(sampleRate) * float(bin) / float(nFFT);
    }
    const float melMin = hzToMel(fMin);
    const float melMax = hzToMel(fMax);
    // The nMels + 2 edges are evenly spaced in mel, not in Hz. Filter m rises from edge m to edge
    // m + 1 and falls to edge m + 2, so neighbouring triangles overlap by half.
    std::vector<float> edges(std::size_t(std::max(nMels + 2, 0)));
    for (std::size_t point = 0; point < edges.size(); ++point) {
        edges[point] = melToHz(melMin + float(point) * (melMax - melMin) / float(nMels + 1));
    }
    std::vector<std::vector<float>> filter(std::size_t(std::max(nMels, 0)),
                                           std::vector<float>(std::size_t(bins), 0.0F));
    for (std::size_t mel = 0; mel < filter.size(); ++mel) {
        const float lower = edges[mel];
        const float centre = edges[mel + 1];
        const float upper = edges[mel + 2];
        // Edges that coincide would give a zero divisor, so each width has a floor of
        // collapsedWidth; collapsedScale is 2 / collapsedWidth, the same floor applied to the area
        // factor.
        const float left = centre - lower > collapsedWidth ? centre - lower : collapsedWidth;
        const float right = upper - centre > collapsedWidth ? upper - centre : collapsedWidth;
        // Scaling by 2 / width gives each triangle unit area, so the wide filters at high
        // frequencies do not outweigh the narrow ones.
        const float area = upper - lower > collapsedWidth ? 2.0F / (upper - lower) : collapsedScale;
        for (int bin = 0; bin < bins; ++bin) {
            const float frequency = frequencies[std::size_t(bin)];
            float weight = 0.0F;
            if (frequency >= lower && frequency <= upper) {
                weight =
                    frequency <= centre ? (frequency - lower) / left : (upper - frequency) / right;
            }
            filter[mel][std::size_t(bin)] = weight * area;
        }
    }
    return filter;
}

int CohereMelSpectrogram::validFrameCount(std::ptrdiff_t samples) const {
    return int(std::max<std::ptrdiff_t>(samples, 0) / config_.hopLength);
}

// Returns one row per mel bin. Empty audio yields a single zero column and no valid frames; it is
// not an error here.
CohereMelSpectrogram::Output CohereMelSpectrogram::compute(std::span<const float> audio) const {
    const std::size_t count = audio.size();
    const std::size_t half = std::size_t(nFFT_ / 2);
    const std::size_t hop = std::size_t(config_.hopLength);
    const std::size_t bins = half + 1;

    // Pre-emphasis from the input samples, then centre zero padding.
    std::vector<float> padded(count + 2 * half, 0.0F);
    float* emphasised = padded.data() + half;
    // Reads the previous sample from audio, not from emphasised, so the filter never feeds on its
    // own output. The first sample has no predecessor and passes unchanged, as does audio of fewer
    // than two samples.
    if (config_.preemph != 0.0F && count >= 2) {
        emphasised[0] = audio[0];
        for (std::size_t index = 1; index < count; ++index) {
            emphasised[index] = audio[index] - config_.preemph * audio[index - 1];
        }
    } else {
        std::copy(audio.begin(), audio.end(), emphasised);
    }

    // The padding adds up to nFFT, so this is count / hop + 1: 16000 samples at hop 160 give 101
    // frames, of which validFrameCount accepts 100. It also keeps the last frame's read inside
    // padded.
    const std::size_t frames = (padded.size() - std::size_t(nFFT_)) / hop + 1;
    const std::size_t nMels = melFilter_.size();
    const int valid = validFrameCount(std::ptrdiff_t(count));
    Output output;
    output.validFrames = valid;
    output.mel.assign(nMels, std::vector<float>(frames, 0.0F));
    // Frames past the valid ones stay zero, so only those are transformed,
    // a block at a time: the block's spectra, frame-major, go through the
    // filter bank in one matrix product while they are still in cache.
    const std::size_t logged = std::min(frames, std::size_t(valid));
    // The block never exceeds what is needed, yet is at least 1 so the buffers have a size even
    // with no frame to transform.
    const std::size_t block = std::min(framesPerBlock, std::max<std::size_t>(logged, 1));
    const FftrPlan plan = makePlan(nFFT_);
    std::vector<float> windowed(static_cast<std::size_t>(nFFT_));
    std::vector<kiss_fft_cpx> spectrum(bins);
    std::vector<float> spectra(block * bins);
    std::vector<float> energies(nMels * block);
    for (std::size_t first = 0; first < logged; first += block) {
        // The last block may be short: 100 frames run as 64 and then 36.
        const std::size_t blockFrames = std::min(block, logged - first);
        for (std::size_t frame = 0; frame < blockFrames; ++frame) {
            const float* start = padded.data() + (first + frame) * hop;
            for (std::size_t index = 0; index < windowed.size(); ++index) {
                windowed[index] = start[index] * paddedWindow_[index];
            }
            kiss_fftr(plan.get(), windowed.data(), spectrum.data());
            spectralValues(spectrum, config_.magPower, spectra.data() + frame * bins);
        }
        if (nMels == 0) {
            continue;
        }
        // Multiplies nMels × bins by the transpose of blockFrames × bins, giving one row per mel
        // bin and one column per frame. The zero factor overwrites energies, so nothing carries
        // over from the block before.
        BlasLibrary::shared().sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(nMels),
                                    int(blockFrames), int(bins), 1.0F, melFilterBlock_.data(),
                                    int(bins), spectra.data(), int(bins), 0.0F, energies.data(),
                                    int(blockFrames));
        for (std::size_t mel = 0; mel < nMels; ++mel) {
            // Rows are blockFrames apart, not block, matching the last stride passed to sgemm;
            // using block would misread a short final block.
            const float* source = energies.data() + mel * blockFrames;
            float* target = output.mel[mel].data() + first;
            for (std::size_t frame = 0; frame < blockFrames; ++frame) {
                // The guard keeps silence finite: an energy of 0 becomes ln(2^-24), about -16.64.
                target[frame] = std::log(source[frame] + config_.logZeroGuard);
            }
        }
    }
    // One frame has no sample deviation, so its plain logarithms are returned.
    if (valid >= 2) {
        normalise(output.mel, valid, config_.cmvnEpsilon);
    }
    return output;
}

CohereMelSpectrogram::Fitted
CohereMelSpectrogram::padOrTruncate(std::vector<std::vector<float>> mel, int validFrames,
                                    int fixedFrames) {
    if (mel.empty()) {
        return {std::move(mel), 0};
    }
    const std::size_t fixed = std::size_t(std::max(fixedFrames, 0));
    // The first row's width stands for all rows, so the matrix is expected to be rectangular.
    const std::size_t columns = mel.front().size();
    if (fixed < columns) {
        for (std::vector<float>& row : mel) {
            row.resize(std::min(row.size(), fixed));
        }
    } else if (fixed > columns) {
        for (std::vector<float>& row : mel) {
            row.insert(row.end(), fixed - columns, 0.0F);
        }
    }
    // Padding never counts as valid: 100 valid frames widened to 3500 columns still report 100,
    // while cutting to 80 columns reports 80.
    return {std::move(mel), std::min(validFrames, fixedFrames)};
}

} // namespace kestrune
