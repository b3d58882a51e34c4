/*
 * Measures a recording by decoding it and the original with sox and comparing them sample by
 * sample. measure() asks sox for the recording's rate and channels, decodes both files at that
 * rate, and finds where the original begins: first coarsely on envelopes, then to one sample, then
 * to a fraction of one. Over the span both share it derives gain, noise and level, and outside
 * that span the remaining sound. faults() and summary() only read the fields measure() filled in.
 */
#include "CaptureFidelity.h"

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace dantrel::test {
namespace {

// What sox prints or decodes; nothing, with the reason in error, on failure.
std::optional<QByteArray> runSox(const QString& program, const QStringList& arguments,
                                 QString& error) {
    // A program that cannot start also makes waitForFinished return false; standard error is then
    // empty and errorString() carries the reason. Standard output is read only after a clean exit,
    // so partial output is never returned.
    QProcess sox;
    sox.start(program, arguments);
    if (!sox.waitForFinished(120'000) || sox.exitStatus() != QProcess::NormalExit ||
        sox.exitCode() != 0) {
        error = program + u' ' + arguments.join(u' ') + QStringLiteral(" failed: ") +
                QString::fromUtf8(sox.readAllStandardError()) + sox.errorString();
        return std::nullopt;
    }
    return sox.readAllStandardOutput();
}

// When sox itself fails, error keeps the reason runSox wrote; only output that does not parse as
// an integer gets the message set here.
std::optional<int> soxInfo(const QString& option, const QString& file, QString& error) {
    const std::optional<QByteArray> printed =
        runSox(QStringLiteral("sox"), {QStringLiteral("--i"), option, file}, error);
    bool isNumber = false;
    const int value = printed ? printed->trimmed().toInt(&isNumber) : 0;
    if (printed && !isNumber) {
        error = QStringLiteral("sox reports no number for ") + file;
    }
    return isNumber ? std::optional<int>(value) : std::nullopt;
}

// The file's samples as 32-bit floats, interleaved, converted to the
// channels and rate given (the file's own when 0).
std::optional<std::vector<float>> decode(const QString& file, int channelCount, int sampleRate,
                                         QString& error) {
    // sox applies format options to the file named after them, so the input comes first and
    // everything that follows describes the output. Raw output has no header, which lets the bytes
    // be copied straight into floats.
    QStringList arguments{file,
                          QStringLiteral("-t"),
                          QStringLiteral("raw"),
                          QStringLiteral("-e"),
                          QStringLiteral("floating-point"),
                          QStringLiteral("-b"),
                          QStringLiteral("32")};
    if (channelCount > 0) {
        arguments << QStringLiteral("-c") << QString::number(channelCount);
    }
    if (sampleRate > 0) {
        arguments << QStringLiteral("-r") << QString::number(sampleRate);
    }
    // As the output file, "-" stands for standard output, which runSox collects.
    arguments << QStringLiteral("-");
    const std::optional<QByteArray> bytes = runSox(QStringLiteral("sox"), arguments, error);
    if (!bytes) {
        return std::nullopt;
    }
    std::vector<float> samples(std::size_t(bytes->size()) / sizeof(float));
    std::memcpy(samples.data(), bytes->constData(), samples.size() * sizeof(float));
    return samples;
}

std::vector<double> mixedToMono(const std::vector<float>& interleaved, int channelCount) {
    std::vector<double> mono(interleaved.size() / std::size_t(channelCount));
    for (std::size_t frame = 0; frame < mono.size(); ++frame) {
        double sum = 0.0;
        for (int channel = 0; channel < channelCount; ++channel) {
            sum += interleaved[frame * std::size_t(channelCount) + std::size_t(channel)];
        }
        mono[frame] = sum / channelCount;
    }
    return mono;
}

// The magnitude of each stretch of `hop` samples, less their mean.
std::vector<double> envelope(const std::vector<double>& samples, std::size_t hop) {
    // Samples after the last full stretch are left out.
    std::vector<double> frames(samples.size() / hop);
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        for (std::size_t index = 0; index < hop; ++index) {
            frames[frame] += std::abs(samples[frame * hop + index]);
        }
    }
    // Magnitudes are never negative, so without removing the mean the correlation would favour the
    // lag with the longest overlap rather than the one where loud and quiet stretches coincide.
    const double mean =
        frames.empty() ? 0.0 : std::accumulate(frames.begin(), frames.end(), 0.0) / frames.size();
    for (double& frame : frames) {
        frame -= mean;
    }
    return frames;
}

// Σ a[i]·b[i + lag] over the indices both hold.
double correlation(const std::vector<double>& a, const std::vector<double>& b, long lag) {
    // These bounds keep both index and index + lag in range. With a of 100 values, b of 80 and a
    // lag of -10, index runs from 10 to 89 and b is read from 0 to 79. Without any overlap the
    // loop does not run and the sum is 0.
    const long first = std::max(0L, -lag);
    const long last = std::min(long(a.size()), long(b.size()) - lag);
    double sum = 0.0;
    for (long index = first; index < last; ++index) {
        sum += a[std::size_t(index)] * b[std::size_t(index + lag)];
    }
    return sum;
}

// The lag in [first, last] at which `original` best matches `recording`.
long bestLag(const std::vector<double>& original, const std::vector<double>& recording, long first,
             long last) {
    long best = first;
    double bestSum = -std::numeric_limits<double>::infinity();
    for (long lag = first; lag <= last; ++lag) {
        const double sum = correlation(original, recording, lag);
        // The strict comparison keeps the earliest lag among equals.
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// Where the original begins in the recording, in samples: found on the
// envelopes first, then to the sample near that. The original may begin up
// to half its length before the recording.
long alignment(const std::vector<double>& original, const std::vector<double>& recording,
               int sampleRate) {
    // One envelope frame covers 10 ms, which is 160 samples at 16 kHz. Searching frames first
    // keeps the number of lags, and the work for each, far below that of a full search over
    // samples.
    const std::size_t hop = std::size_t(sampleRate / 100);
    const std::vector<double> originalFrames = envelope(original, hop);
    const long coarse = bestLag(originalFrames, envelope(recording, hop),
                                -long(originalFrames.size() / 2), long(recording.size() / hop)) *
                        long(hop);
    // The coarse result is only as fine as one frame, so two frames either side are searched again
    // by sample. At 16 kHz a coarse lag of 50 frames becomes 8000 samples, and lags 7680 to 8320
    // are tried.
    return bestLag(original, recording, coarse - 2 * long(hop), coarse + 2 * long(hop));
}

// The samples delayed by `delay` samples (less than one either way), by
// windowed-sinc interpolation.
std::vector<double> delayed(const std::vector<double>& samples, double delay) {
    constexpr long halfWidth = 32;
    const double pi = std::acos(-1.0);
    // One set of taps serves every sample, since the delay is the same throughout. The sinc peaks
    // where tap equals delay, so a positive delay moves the sound later.
    std::vector<double> taps(2 * halfWidth + 1);
    for (long tap = -halfWidth; tap <= halfWidth; ++tap) {
        const double t = double(tap) - delay;
        const double sinc = t == 0.0 ? 1.0 : std::sin(pi * t) / (pi * t);
        // With a delay of at most half a sample, t stays within 32.5, inside the 33 at which this
        // window reaches zero. The taps therefore fade out smoothly instead of being cut off.
        const double window = 0.5 + 0.5 * std::cos(pi * t / (halfWidth + 1));
        taps[std::size_t(tap + halfWidth)] = sinc * window;
    }
    std::vector<double> result(samples.size());
    for (long index = 0; index < long(samples.size()); ++index) {
        double sum = 0.0;
        for (long tap = -halfWidth; tap <= halfWidth; ++tap) {
            const long from = index - tap;
            // Samples beyond either end count as zero; the result keeps the input's length, so a
            // start found before the delay still applies after it.
            if (from >= 0 && from < long(samples.size())) {
                sum += samples[std::size_t(from)] * taps[std::size_t(tap + halfWidth)];
            }
        }
        result[std::size_t(index)] = sum;
    }
    return result;
}

// How well the original, begun at `start`, explains
// the recording: the squared normalised correlation over their shared span.
double match(const std::vector<double>& original, const std::vector<double>& recording,
             long start) {
    const long first = std::max(0L, -start);
    const long last = std::min(long(original.size()), long(recording.size()) - start);
    double originalEnergy = 0.0;
    double shared = 0.0;
    for (long index = first; index < last; ++index) {
        originalEnergy += original[std::size_t(index)] * original[std::size_t(index)];
        shared += original[std::size_t(index)] * recording[std::size_t(index + start)];
    }
    // Multiplying by the magnitude instead of squaring keeps the sign, so an inverted match ranks
    // below none at all. The recording's own energy is left out: for one start the span is the
    // same at every delay, so it would not change which delay wins.
    return originalEnergy > 0.0 ? shared * std::abs(shared) / originalEnergy : 0.0;
}

// The original delayed by the part of a sample that best matches the
// recording: the sound server's resampling starts at any phase.
std::vector<double> alignedToTheSample(const std::vector<double>& original,
                                       const std::vector<double>& recording, long start) {
    // alignment() already settled the whole sample, so the remaining offset is sought within half
    // a sample either way.
    double low = -0.5;
    double high = 0.5;
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    // A golden-section search: each step drops the outer part beside the worse probe and keeps
    // about 0.618 of the interval. After 16 steps an interval of one sample is down to about
    // 0.0005. It relies on the match having a single peak in the interval.
    for (int step = 0; step < 16; ++step) {
        const double left = high - golden * (high - low);
        const double right = low + golden * (high - low);
        if (match(delayed(original, left), recording, start) <
            match(delayed(original, right), recording, start)) {
            low = left;
        } else {
            high = right;
        }
    }
    return delayed(original, (low + high) / 2.0);
}

} // namespace

// Each check stands alone, so one recording can yield several lines. A surrounding level of -inf,
// meaning silence or nothing around the sound, passes its check.
QStringList CaptureFidelity::faults() const {
    QStringList found;
    if (sampleRate != engineSampleRate || channelCount != engineChannelCount) {
        found << QStringLiteral("%1 Hz, %2 channels instead of %3 Hz, %4")
                     .arg(sampleRate)
                     .arg(channelCount)
                     .arg(engineSampleRate)
                     .arg(engineChannelCount);
    }
    // The offsets are negative when sound was cut off, so the message negates them to give a
    // positive length. One missing sample is enough.
    if (headSeconds < 0.0) {
        found << QStringLiteral("the first %1 s of the sound are missing").arg(-headSeconds);
    }
    if (tailSeconds < 0.0) {
        found << QStringLiteral("the last %1 s of the sound are missing").arg(-tailSeconds);
    }
    if (clippedSamples > 0) {
        found << QStringLiteral("%1 samples clip").arg(clippedSamples);
    }
    if (levelRatio < lowestLevelRatio || levelRatio > highestLevelRatio) {
        found << QStringLiteral("level %1 of the original's").arg(levelRatio);
    }
    if (surroundingLevel > loudestSurrounding) {
        found << QStringLiteral("%1 dBFS of sound outside the original").arg(surroundingLevel);
    }
    if (signalToNoise < lowestSignalToNoise) {
        found << QStringLiteral("signal-to-noise %1 dB").arg(signalToNoise);
    }
    return found;
}

// Each arg() call fills the lowest-numbered marker left, so the calls must stay in the order of %1
// to %9.
QString CaptureFidelity::summary() const {
    return QStringLiteral("%1 Hz x%2, head %3 s, tail %4 s, peak %5, %6 clipped, level %7, "
                          "SNR %8 dB, %9 dBFS around it")
        .arg(sampleRate)
        .arg(channelCount)
        .arg(headSeconds, 0, 'f', 3)
        .arg(tailSeconds, 0, 'f', 3)
        .arg(peak, 0, 'f', 3)
        .arg(clippedSamples)
        .arg(levelRatio, 0, 'f', 3)
        .arg(signalToNoise, 0, 'f', 1)
        .arg(surroundingLevel, 0, 'f', 1);
}

std::optional<CaptureFidelity> CaptureFidelity::measure(const QString& recording,
                                                        const QString& original, QString& error) {
    CaptureFidelity fidelity;
    const std::optional<int> rate = soxInfo(QStringLiteral("-r"), recording, error);
    const std::optional<int> channels = soxInfo(QStringLiteral("-c"), recording, error);
    if (!rate || !channels || *channels < 1) {
        return std::nullopt;
    }
    fidelity.sampleRate = *rate;
    fidelity.channelCount = *channels;
    const std::optional<std::vector<float>> recorded = decode(recording, 0, 0, error);
    // The original is brought to one channel and to the recording's rate, so that equal indexes in
    // both mean equal times.
    const std::optional<std::vector<float>> played = decode(original, 1, *rate, error);
    if (!recorded || !played) {
        return std::nullopt;
    }
    const std::vector<double> heard = mixedToMono(*recorded, *channels);
    const std::vector<double> unaligned = mixedToMono(*played, 1);
    if (heard.empty() || unaligned.empty()) {
        error = QStringLiteral("no sound in ") + (heard.empty() ? recording : original);
        return std::nullopt;
    }
    for (const float sample : *recorded) {
        // Peak and clipping are taken from the separate channels, before mixing: a frame of 1.0
        // and 0.0 averages to 0.5 and would hide the clipped sample.
        fidelity.peak = std::max(fidelity.peak, double(std::abs(sample)));
        fidelity.clippedSamples += std::abs(sample) >= clippingLevel ? 1 : 0;
    }

    const long start = alignment(unaligned, heard, *rate);
    const std::vector<double> source = alignedToTheSample(unaligned, heard, start);
    // With 48000 recorded samples at 16 kHz, a source of 32000 and a start of 8000, head and tail
    // are 0.5 s each. A start of -1600 gives a head of -0.1 s, and the comparison below then
    // begins at source index 1600.
    fidelity.headSeconds = double(start) / *rate;
    fidelity.tailSeconds = double(long(heard.size()) - start - long(source.size())) / *rate;
    const long first = std::max(0L, -start);
    const long last = std::min(long(source.size()), long(heard.size()) - start);
    double sourceEnergy = 0.0;
    double heardEnergy = 0.0;
    double shared = 0.0;
    for (long index = first; index < last; ++index) {
        const double originalSample = source[std::size_t(index)];
        const double recordedSample = heard[std::size_t(index + start)];
        sourceEnergy += originalSample * originalSample;
        heardEnergy += recordedSample * recordedSample;
        shared += originalSample * recordedSample;
    }
    // Also reached when the two share no samples. The gain and the level ratio below divide by
    // this energy.
    if (sourceEnergy <= 0.0) {
        error = QStringLiteral("the original is silent where the recording holds it");
        return std::nullopt;
    }
    // The gain that makes the squared difference between recording and scaled original smallest,
    // so a plain change of volume counts as level and not as noise.
    const double gain = shared / sourceEnergy;
    double noise = 0.0;
    for (long index = first; index < last; ++index) {
        const double left = heard[std::size_t(index + start)] - gain * source[std::size_t(index)];
        noise += left * left;
    }
    double surroundingEnergy = 0.0;
    for (long index = 0; index < long(heard.size()); ++index) {
        // first and last index the source; adding start turns them into positions in the
        // recording.
        if (index < start + first || index >= start + last) {
            surroundingEnergy += heard[std::size_t(index)] * heard[std::size_t(index)];
        }
    }
    const long surrounding = long(heard.size()) - (last - first);
    // The logarithm of 0 gives -inf, which covers both silence and a recording with nothing
    // outside the span.
    fidelity.surroundingLevel =
        10.0 * std::log10(surrounding > 0 ? surroundingEnergy / double(surrounding) : 0.0);
    fidelity.levelRatio = std::sqrt(heardEnergy / sourceEnergy);
    // The floor on the noise keeps an exact copy from dividing by zero.
    fidelity.signalToNoise = 10.0 * std::log10(gain * gain * sourceEnergy / std::max(noise, 1e-30));
    return fidelity;
}

} // namespace dantrel::test
