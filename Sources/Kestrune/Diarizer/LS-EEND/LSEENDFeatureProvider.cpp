/*
 * Runs two queues in series: samples wait in the audio queue until whole chunks can go through the
 * mel spectrogram, and normalised frames wait in the mel queue until a model step can be cut from
 * them. emitNextChunk drives both stages, so audio queued without eager preprocessing still
 * reaches the model. The running mean, its count and the mask position move with the stream, so
 * snapshot, rollback and reset handle them together with the queues. The Locked helpers rely on
 * the caller holding the mutex, which is not recursive.
 */
#include "LSEENDFeatureProvider.h"

#include "Kestrune/Shared/ComponentDefaults.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

// Called from the first member's initialiser, so an invalid configuration throws before the
// spectrogram or any later member is built.
const LSEENDMetadata& validated(const LSEENDMetadata& metadata) {
    metadata.validate();
    return metadata;
}

std::vector<float> maskTemplate(const LSEENDMetadata& metadata) {
    std::vector<float> mask(static_cast<std::size_t>(metadata.convDelay), 0.0f);
    mask.resize(mask.size() + static_cast<std::size_t>(metadata.chunkSize), 1.0f);
    return mask;
}

} // namespace

// The last two sizes add up to nFFT - hopLength, the overlap that lets one chunk yield exactly
// subsampling * chunkSize frames. With nFFT 256, hop 80, subsampling 10 and chunkSize 10, 8000 +
// 128 + 48 = 8176 samples, and (8176 - 256) / 80 + 1 = 100 frames.
StreamingChunkQueue LSEENDFeatureProvider::makeAudioQueue(const LSEENDMetadata& metadata) {
    const std::int64_t half = metadata.nFFT() / 2;
    return StreamingChunkQueue(metadata.hopLength * metadata.subsampling * metadata.chunkSize, half,
                               half - metadata.hopLength, 1);
}

// Chunk and both contexts span (chunkSize - 1) * subsampling + 2 * contextSize + 1 frames, so each
// subsampled position has contextSize neighbours on either side. The third argument can be
// negative: context 7 and subsampling 10 give -2, and 100 + 7 - 2 = 105 frames.
StreamingChunkQueue LSEENDFeatureProvider::makeMelQueue(const LSEENDMetadata& metadata) {
    return StreamingChunkQueue(metadata.subsampling * metadata.chunkSize, metadata.contextSize,
                               metadata.contextSize + 1 - metadata.subsampling, metadata.nMels);
}

LSEENDInput LSEENDFeatureProvider::makeInput(const LSEENDMetadata& metadata,
                                             std::optional<Snapshot>& restoringFrom) {
    // Only the state is moved out here; the queues and the mean stay in the snapshot for the
    // member initialisers that run after this one.
    if (restoringFrom) {
        return LSEENDInput(metadata, std::move(restoringFrom->state));
    }
    return LSEENDInput(metadata, std::nullopt);
}

// Members are initialised in declaration order and each takes a different part of the snapshot, so
// none reads a part already moved away. The snapshot must come from a configuration with the same
// nMels, because its mean is indexed by band without a check.
LSEENDFeatureProvider::LSEENDFeatureProvider(const LSEENDMetadata& metadata,
                                             std::optional<Snapshot> restoringFrom)
    : melSpectrogram_(static_cast<int>(validated(metadata).sampleRate),
                      static_cast<int>(metadata.nMels), static_cast<int>(metadata.nFFT()),
                      static_cast<int>(metadata.hopLength), static_cast<int>(metadata.winLength),
                      0.0f, 1, 1e-10f, AudioMelSpectrogram::LogFloorMode::clamped, true)
    , converter_(static_cast<double>(metadata.sampleRate))
    , input_(makeInput(metadata, restoringFrom))
    , melQueue_(restoringFrom ? std::move(restoringFrom->melQueue) : makeMelQueue(metadata))
    , audioQueue_(restoringFrom ? std::move(restoringFrom->audioQueue) : makeAudioQueue(metadata))
    , cmnMean_(restoringFrom ? std::move(restoringFrom->cmnMean)
                             : std::vector<float>(static_cast<std::size_t>(metadata.nMels), 0.0f))
    , cmnCount_(restoringFrom ? restoringFrom->cmnCount : 0)
    , decoderMaskEnd_(restoringFrom ? restoringFrom->decoderMaskEnd : 0)
    , log10Scale_(ComponentDefaults::LSEENDFeatureProvider::log10Scale)
    , decoderMask_(maskTemplate(metadata))
    , flushSampleCount_((metadata.contextSize + metadata.convDelay * metadata.subsampling) *
                            metadata.hopLength +
                        metadata.nFFT() / 2)
    , chunkFrames_(metadata.chunkSize)
    , nMels_(metadata.nMels)
    , nFFT_(metadata.nFFT())
    , hopLength_(metadata.hopLength) {}

void LSEENDFeatureProvider::appendAudioLocked(std::span<const float> samples) {
    // Finite input skips the copy. A single not-a-number would otherwise enter the running mean
    // and stay there, since each mean is computed from the one before.
    if (std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); })) {
        audioQueue_.append(samples);
        return;
    }
    sanitized_.assign(samples.begin(), samples.end());
    std::replace_if(
        sanitized_.begin(), sanitized_.end(), [](float v) { return !std::isfinite(v); }, 0.0f);
    audioQueue_.append(sanitized_);
}

void LSEENDFeatureProvider::enqueueAudio(std::span<const float> samples,
                                         std::optional<double> sourceSampleRate,
                                         bool eagerPreprocessing) {
    const std::lock_guard lock(mutex_);
    // An empty buffer skips conversion but still reaches the eager step below, which then
    // processes whatever was queued earlier.
    if (sourceSampleRate && !samples.empty() &&
        *sourceSampleRate != converter_.targetFormat().sampleRate) {
        const std::vector<float> converted = converter_.resample(samples, *sourceSampleRate);
        appendAudioLocked(converted);
    } else {
        appendAudioLocked(samples);
    }
    if (eagerPreprocessing) {
        computeFeaturesLocked();
    }
}

std::int64_t LSEENDFeatureProvider::enqueueAudioFile(const std::filesystem::path& path) {
    const std::vector<float> samples = converter_.resampleAudioFile(path);
    const std::lock_guard lock(mutex_);
    appendAudioLocked(samples);
    computeFeaturesLocked();
    return static_cast<std::int64_t>(samples.size());
}

void LSEENDFeatureProvider::computeFeaturesLocked() {
    const std::optional<std::span<const float>> audio = audioQueue_.popAllChunks();
    if (!audio) {
        return;
    }
    AudioMelSpectrogram::FlatResult result = melSpectrogram_.computeFlatTransposed(
        *audio, 0.0f, AudioMelSpectrogram::PaddingMode::prePadded);
    // The audio already carries its padding, so frames are the whole windows that fit. The second
    // bound keeps the resize below from adding zero frames the spectrogram never produced.
    const std::int64_t frames =
        std::min<std::int64_t>((static_cast<std::int64_t>(audio->size()) - nFFT_) / hopLength_ + 1,
                               static_cast<std::int64_t>(result.mel.size()) / nMels_);
    if (frames <= 0) {
        return;
    }
    // Scaled and normalised where the spectrogram left them.
    std::vector<float>& mel = result.mel;
    mel.resize(static_cast<std::size_t>(frames * nMels_));
    for (float& value : mel) {
        value *= log10Scale_;
    }
    const std::size_t bands = static_cast<std::size_t>(nMels_);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        // Counting first makes the weight 1/n, so the mean includes the current frame and the very
        // first frame comes out as zeros. Band values 2 then 4 give means 2 and 3, and outputs 0
        // and 1.
        ++cmnCount_;
        const float weight = 1.0f / static_cast<float>(cmnCount_);
        float* values = mel.data() + frame * nMels_;
        for (std::size_t band = 0; band < bands; ++band) {
            cmnMean_[band] += weight * (values[band] - cmnMean_[band]);
            values[band] -= cmnMean_[band];
        }
    }
    melQueue_.append(mel);
}

LSEENDInput* LSEENDFeatureProvider::emitNextChunk() {
    const std::lock_guard lock(mutex_);
    computeFeaturesLocked();
    const std::optional<std::span<const float>> chunk = melQueue_.popNextChunk();
    if (!chunk) {
        return nullptr;
    }
    // The mask window slides over convDelay zeros followed by chunkSize ones and stops at the end,
    // where it is all ones. With convDelay 9 and chunkSize 4 the ends are 4, 8, 12, 13 and the
    // warm-up counts 4, 4, 1, 0, which add up to the delay. The position moves only after a chunk
    // was popped, so an empty call leaves it alone.
    const std::int64_t templateSize = static_cast<std::int64_t>(decoderMask_.size());
    const std::int64_t end = std::min(templateSize, decoderMaskEnd_ + chunkFrames_);
    decoderMaskEnd_ = end;
    const std::int64_t start = end - chunkFrames_;
    const std::int64_t warmup = std::min(chunkFrames_, templateSize - end);
    input_.loadDecoderMask(
        std::span<const float>(decoderMask_)
            .subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(chunkFrames_)));
    input_.loadMelFeatures(*chunk);
    input_.setWarmupFrames(warmup);
    return &input_;
}

void LSEENDFeatureProvider::drainRightContextWithSilence(bool flush) {
    const std::lock_guard lock(mutex_);
    // Covers the mel context, the convolution delay and half a window: context 7, delay 9,
    // subsampling 10, hop 80 and nFFT 256 give (7 + 90) * 80 + 128 = 7888 samples.
    audioQueue_.appendZeros(flushSampleCount_);
    const std::int64_t chunk = audioQueue_.chunkFloats();
    // The context is not part of a chunk, so it is left out of the remainder. With chunk 8000,
    // context 128 and 20128 unread, the remainder is 4000 and 4000 zeros follow; the outer modulo
    // adds nothing when the remainder is 0.
    const std::int64_t remainder =
        std::max<std::int64_t>(audioQueue_.unreadFloats() - audioQueue_.contextFloats(), 0) % chunk;
    audioQueue_.appendZeros((chunk - remainder) % chunk);
    if (flush) {
        computeFeaturesLocked();
    }
}

// Looks at the mel queue alone, so audio still waiting for preprocessing is not counted.
std::int64_t LSEENDFeatureProvider::readyChunks() const {
    const std::lock_guard lock(mutex_);
    return melQueue_.readyChunks();
}

LSEENDFeatureProvider::Snapshot LSEENDFeatureProvider::takeSnapshot() const {
    const std::lock_guard lock(mutex_);
    // The state needs a deep copy because later predictions write into the live arrays in place.
    return Snapshot{input_.state().copy(), melQueue_, audioQueue_, cmnMean_, cmnCount_,
                    decoderMaskEnd_};
}

void LSEENDFeatureProvider::rollback(Snapshot snapshot, bool keepingState) {
    const std::lock_guard lock(mutex_);
    // Keeping the state lets the model retain what it heard since the snapshot while the queued
    // audio and normalisation go back.
    if (!keepingState) {
        input_.setState(std::move(snapshot.state));
    }
    melQueue_ = std::move(snapshot.melQueue);
    audioQueue_ = std::move(snapshot.audioQueue);
    cmnMean_ = std::move(snapshot.cmnMean);
    cmnCount_ = snapshot.cmnCount;
    decoderMaskEnd_ = snapshot.decoderMaskEnd;
}

void LSEENDFeatureProvider::reset() {
    const std::lock_guard lock(mutex_);
    std::fill(cmnMean_.begin(), cmnMean_.end(), 0.0f);
    cmnCount_ = 0;
    // Puts the mask window back at the zeros, so the next steps count as warm-up again.
    decoderMaskEnd_ = 0;
    melQueue_.reset();
    audioQueue_.reset();
    input_.resetState();
}

StreamingChunkQueue LSEENDFeatureProvider::audioQueue() const {
    const std::lock_guard lock(mutex_);
    return audioQueue_;
}

StreamingChunkQueue LSEENDFeatureProvider::melQueue() const {
    const std::lock_guard lock(mutex_);
    return melQueue_;
}

std::vector<float> LSEENDFeatureProvider::cmnMean() const {
    const std::lock_guard lock(mutex_);
    return cmnMean_;
}

std::int64_t LSEENDFeatureProvider::cmnCount() const {
    const std::lock_guard lock(mutex_);
    return cmnCount_;
}

} // namespace kestrune
