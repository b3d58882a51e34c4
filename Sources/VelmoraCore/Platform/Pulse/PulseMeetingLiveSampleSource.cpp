/*
 * Finds the two sources of a meeting and records them, passing each chunk on as a buffer marked
 * with its track and format. open() settles both names and formats over one connection, and they
 * stay fixed from then on. start() opens one capture stream for each track on that connection,
 * both reporting to the same pair of handlers, and stop() ends them by destroying them.
 */
#include "PulseMeetingLiveSampleSource.h"

#include "PulseCaptureStream.h"
#include "PulseConnection.h"
#include "PulseMeetingLiveCaptureError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr MeetingLiveAudioFormat systemAudioFormat{.sampleRate = 48000, .channelCount = 2};
constexpr std::uint32_t fallbackSampleRate = 48000;
constexpr std::uint32_t maximumMicrophoneChannels = 2;

// The server's own format for the source, at most two channels; a source the
// server does not list (or lists without a format) is asked for 48 kHz mono
// and refuses when it is opened.
MeetingLiveAudioFormat microphoneFormat(const PulseConnection& connection,
                                        const QString& sourceName) {
    // A source listed with 44100 Hz and 6 channels is recorded as 44100 Hz stereo; one listed with
    // 0 Hz and 0 channels as 48000 Hz mono.
    for (const PulseSource& source : connection.listSources()) {
        if (source.name == sourceName) {
            return {
                .sampleRate =
                    double(source.sampleRate > 0 ? source.sampleRate : fallbackSampleRate),
                .channelCount = std::clamp(source.channelCount, 1U, maximumMicrophoneChannels),
            };
        }
    }
    return {.sampleRate = fallbackSampleRate, .channelCount = 1};
}

// Worded to stand in the middle of the reason that makeStream() builds.
QString trackName(MeetingLiveCaptureTrack track) {
    return track == MeetingLiveCaptureTrack::microphone ? QStringLiteral("the microphone")
                                                        : QStringLiteral("the system audio");
}

} // namespace

std::unique_ptr<MeetingLiveSampleSource>
PulseMeetingLiveSampleSource::open(const MeetingLiveCaptureRequest& request) {
    auto connection = std::make_shared<PulseConnection>(QStringLiteral("Dantrel meeting capture"));

    const std::optional<QString> sinkName = connection->defaultSinkName();
    if (!sinkName || sinkName->isEmpty()) {
        throw PulseMeetingLiveCaptureError::noShareableDisplay();
    }
    // PulseAudio names the monitor of an output after it: an output "speakers" has the monitor
    // "speakers.monitor". As this is only a convention, the name is then looked up in the server's
    // list, where it must also be marked as a monitor.
    const QString monitorName = *sinkName + QStringLiteral(".monitor");
    const std::vector<PulseSource> sources = connection->listSources();
    const bool monitorExists = std::ranges::any_of(sources, [&](const PulseSource& source) {
        return source.isMonitor && source.name == monitorName;
    });
    if (!monitorExists) {
        throw PulseMeetingLiveCaptureError::noShareableDisplay();
    }

    QString microphoneName;
    const std::optional<AudioSourceIdentity>& remembered = request.microphoneConfiguration.source;
    // A missing source, a missing name and an empty name all lead to the default input. A
    // remembered name is not checked against the list: if the server no longer has it, the default
    // does not step in and the refusal comes at start(). Without a default input the name stays
    // empty.
    if (remembered && remembered->avCaptureUniqueID && !remembered->avCaptureUniqueID->isEmpty()) {
        microphoneName = *remembered->avCaptureUniqueID;
    } else {
        microphoneName = connection->defaultSourceName().value_or(QString());
    }
    const MeetingLiveAudioFormat microphone = microphoneFormat(*connection, microphoneName);

    // Uses new because make_unique cannot reach the private constructor.
    return std::unique_ptr<MeetingLiveSampleSource>(new PulseMeetingLiveSampleSource(
        std::move(connection), {monitorName, systemAudioFormat}, {microphoneName, microphone}));
}

PulseMeetingLiveSampleSource::PulseMeetingLiveSampleSource(
    std::shared_ptr<PulseConnection> connection, Track systemAudio, Track microphone)
    : connection_(std::move(connection))
    , systemAudio_(std::move(systemAudio))
    , microphone_(std::move(microphone)) {}

PulseMeetingLiveSampleSource::~PulseMeetingLiveSampleSource() {
    stop();
}

std::unique_ptr<PulseCaptureStream>
PulseMeetingLiveSampleSource::makeStream(MeetingLiveCaptureTrack track, const Track& source,
                                         const SamplesHandler& samples,
                                         const StopHandler& stopped) const {
    // The format is copied for the callback, which then needs nothing from this object. The casts
    // of the channel count below lose nothing, as open() allows only 1 or 2.
    const MeetingLiveAudioFormat format = source.format;
    auto stream = std::make_unique<PulseCaptureStream>(
        connection_, source.sourceName,
        PulseCaptureFormat{.sampleRate = std::uint32_t(format.sampleRate),
                           .channelCount = std::uint8_t(format.channelCount)},
        [samples, track, format](std::span<const float> interleaved) {
            // The samples are copied because a span owns nothing, while the receiver may keep the
            // buffer beyond this call.
            samples(track, MeetingLiveAudioBuffer{
                               .format = format,
                               .interleavedSamples = {interleaved.begin(), interleaved.end()}});
        });
    // Built in advance, so the interruption handler only passes on a finished text, such as "The
    // sound server stopped recording the microphone (name)."
    const QString reason = QStringLiteral("The sound server stopped recording %1 (%2).")
                               .arg(trackName(track), source.sourceName);
    stream->setInterruptionHandler(
        [stopped, reason](AudioInputEngine::Interruption /*lost*/) { stopped(reason); });
    return stream;
}

void PulseMeetingLiveSampleSource::start(SamplesHandler samples, StopHandler stopped) {
    // Held for the whole start, so a stop() at the same time waits and then finds either both
    // streams or none of this start's.
    const std::scoped_lock lock(streamsLock_);
    std::unique_ptr<PulseCaptureStream> systemAudio =
        makeStream(MeetingLiveCaptureTrack::systemAudio, systemAudio_, samples, stopped);
    std::unique_ptr<PulseCaptureStream> microphone =
        makeStream(MeetingLiveCaptureTrack::microphone, microphone_, samples, stopped);
    try {
        systemAudio->start();
        microphone->start();
    } catch (const PlatformError& error) {
        // Destroying the streams stops the one that started.
        throw PulseMeetingLiveCaptureError::failedToAddOutput(error.description());
    }
    // Stored only when both record, so a failed start leaves no half-running capture behind.
    // Samples may already be arriving before this point.
    systemAudioStream_ = std::move(systemAudio);
    microphoneStream_ = std::move(microphone);
}

// May be called repeatedly, or before a start: resetting an empty pointer does nothing. The
// destructor relies on this after an explicit stop.
void PulseMeetingLiveSampleSource::stop() {
    const std::scoped_lock lock(streamsLock_);
    systemAudioStream_.reset();
    microphoneStream_.reset();
}

} // namespace velmora
