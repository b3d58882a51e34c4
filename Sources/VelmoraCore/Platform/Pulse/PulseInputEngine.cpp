/*
 * Records one source of the sound server and cuts what arrives into tap buffers of a fixed frame
 * count. The constructor connects and looks up the default source; setInputDevice() can choose
 * another, which the next start() uses. installTap() only stores the handler, and start() builds
 * the buffering and the stream that feeds it. The buffering outlives stop(), so samples left over
 * from one start are completed by the next, until the tap is replaced or removed or the format
 * changes. Install the tap before starting, since the handler is copied when the buffering is
 * built.
 */
#include "PulseInputEngine.h"

#include "PulseCaptureStream.h"
#include "PulseConnection.h"
#include "PulseHandles.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

// Lists the sources anew on each call and returns a copy of the first match, because the list dies
// with the call.
std::optional<PulseSource> findSource(const PulseConnection& connection,
                                      const std::function<bool(const PulseSource&)>& matches) {
    const std::vector<PulseSource> sources = connection.listSources();
    const auto found = std::find_if(sources.begin(), sources.end(), matches);
    if (found == sources.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace

// Gathers the interleaved samples the server delivers in whatever sizes it
// likes into buffers of a fixed number of frames. Used on the server's
// thread, and by the stop once the stream is gone.
class PulseTapBuffering {
public:
    // A frame count below 1 counts as 1: a buffer size of 0 would keep the loop in append() from
    // ending. The size counts samples of all channels, so 1024 frames of 2 channels make 2048.
    // channelCount must be at least 1, which start() checks.
    PulseTapBuffering(double sampleRate, int channelCount, int bufferFrames,
                      AudioInputEngine::TapHandler handler)
        : sampleRate_(sampleRate)
        , channelCount_(channelCount)
        , bufferSamples_(static_cast<std::size_t>(std::max(bufferFrames, 1)) *
                         static_cast<std::size_t>(channelCount))
        , handler_(std::move(handler)) {}

    // With 2048 samples to a buffer, 500 pending and 4000 arriving make 4500: two buffers go out,
    // used ends at 4096 and 404 samples stay pending. Without a handler the samples are dropped
    // rather than piled up.
    void append(std::span<const float> samples) {
        if (!handler_) {
            return;
        }
        pending_.insert(pending_.end(), samples.begin(), samples.end());
        std::size_t used = 0;
        while (pending_.size() - used >= bufferSamples_) {
            handler_(AudioPCMBuffer::fromInterleaved(
                sampleRate_, channelCount_, std::span(pending_).subspan(used, bufferSamples_)));
            used += bufferSamples_;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    }

    bool gathers(double sampleRate, int channelCount) const {
        return sampleRate == sampleRate_ && channelCount == channelCount_;
    }

    // Hands on the buffer being filled, however short.
    void flush() {
        if (handler_ && !pending_.empty()) {
            handler_(AudioPCMBuffer::fromInterleaved(sampleRate_, channelCount_, pending_));
        }
        pending_.clear();
    }

private:
    double sampleRate_;
    int channelCount_;
    std::size_t bufferSamples_;
    AudioInputEngine::TapHandler handler_;
    std::vector<float> pending_;
};

PulseInputEngine::PulseInputEngine() {
    try {
        connection_ = std::make_shared<PulseConnection>();
        // When the server names no default, or does not list it, source_ stays empty but the
        // connection is kept, so setInputDevice() can still choose a source.
        if (const std::optional<QString> defaultName = connection_->defaultSourceName()) {
            source_ = findSource(*connection_, [&](const PulseSource& source) {
                return source.name == *defaultName;
            });
        }
    } catch (const PlatformError&) {
        // No server, or one that does not answer: no input.
        connection_.reset();
        source_.reset();
    }
}

PulseInputEngine::~PulseInputEngine() {
    stop();
}

// Answers with a PulseAudio error code, PA_OK on success. On failure the earlier source_ stays
// chosen. A stream that is already running is not touched.
int PulseInputEngine::setInputDevice(quint32 deviceNumber) {
    if (!connection_) {
        return PA_ERR_CONNECTIONREFUSED;
    }
    std::optional<PulseSource> chosen;
    try {
        chosen = findSource(
            *connection_, [&](const PulseSource& source) { return source.index == deviceNumber; });
    } catch (const PlatformError& error) {
        return error.code();
    }
    if (!chosen) {
        return PA_ERR_NOENTITY;
    }
    source_ = std::move(chosen);
    return PA_OK;
}

AudioInputEngine::Format PulseInputEngine::inputFormat() const {
    if (!source_) {
        return {};
    }
    return Format{static_cast<double>(source_->sampleRate),
                  static_cast<int>(source_->channelCount)};
}

void PulseInputEngine::installTap(int bufferFrames, TapHandler handler) {
    tapFrames_ = bufferFrames;
    tap_ = std::move(handler);
    // Drops the samples gathered for the earlier tap, so the next start() builds a buffering with
    // the new handler and size. A running stream still feeds the old one, which its callback keeps
    // alive.
    buffering_.reset();
}

void PulseInputEngine::removeTap() {
    stop();
    buffering_.reset();
    tap_ = {};
}

void PulseInputEngine::markStop() {
    if (stream_) {
        stream_->markStop();
    }
}

// The partial last buffer reaches the handler here, while removeTap() alone would discard it. The
// flush must follow the end of the stream, because pending_ has no lock of its own.
void PulseInputEngine::removeTapAfterCapturedAudio(std::chrono::milliseconds limit) {
    if (stream_) {
        stream_->stopAfterCapturedAudio(limit);
        stream_.reset();
    }
    // The stream is gone: nothing else appends now.
    if (buffering_) {
        buffering_->flush();
    }
    removeTap();
}

void PulseInputEngine::start() {
    if (stream_) {
        return;
    }
    // The upper bound also keeps the cast of the channel count to 8 bits below from losing
    // anything.
    if (!connection_ || !source_ || source_->channelCount == 0 ||
        source_->channelCount > PA_CHANNELS_MAX) {
        throwPulseError(PA_ERR_NOENTITY);
    }
    const Format format = inputFormat();
    // A kept buffering is reused only for the same rate and channel count; otherwise one buffer
    // would mix samples of two formats. Replacing it discards its partial samples.
    if (!buffering_ || !buffering_->gathers(format.sampleRate, format.channelCount)) {
        buffering_ = std::make_shared<PulseTapBuffering>(format.sampleRate, format.channelCount,
                                                         tapFrames_, tap_);
    }
    auto stream = std::make_unique<PulseCaptureStream>(
        connection_, source_->name,
        PulseCaptureFormat{source_->sampleRate, static_cast<std::uint8_t>(source_->channelCount)},
        [buffering = buffering_](std::span<const float> samples) { buffering->append(samples); });
    // The handler is passed on only here, so it must be set before the start that should use it.
    stream->setInterruptionHandler(interruptionHandler_);
    stream->start();
    // Stored only once it runs: when start() throws, stream_ stays empty and a later start() is
    // not mistaken for a second one.
    stream_ = std::move(stream);
}

void PulseInputEngine::stop() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
}

void PulseInputEngine::setInterruptionHandler(InterruptionHandler handler) {
    interruptionHandler_ = std::move(handler);
}

// PA_ERR_CONNECTIONREFUSED, which setInputDevice() returns without a connection, is not among
// these codes and gives false.
bool PulseInputEngine::isUnopenableSourceError(int soundServerErrorCode) const {
    switch (soundServerErrorCode) {
    case PA_ERR_NOENTITY:
    case PA_ERR_BUSY:
    case PA_ERR_BADSTATE:
    case PA_ERR_IO:
    case PA_ERR_NOTSUPPORTED:
        return true;
    default:
        return false;
    }
}

} // namespace velmora
