/*
 * Reads a recording's first channel, has SpeakerDiarizer split the timed transcript into speaker
 * turns, and returns the labelled text. The coroutine hands the blocking work to a QtConcurrent
 * thread and awaits its future. Text and failure come back together in one value, and the
 * coroutine rethrows the failure on the awaiting side. The stop token is tested before and after
 * each long step, so a stop during clustering takes effect once clustering ends.
 */
#include "SpeakerTurnLabeller.h"

#include "VelmoraCore/Engines/SpeakerDiarizer.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <vector>

namespace velmora {
namespace {

// Frames read per step: the recording is never held in one buffer sized by
// its whole length, so any length the file system holds can be read.
constexpr qint64 framesPerLabellingRead = 16384;

void throwIfLabellingStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// The first channel of the whole file.
std::vector<float> readLabelledChannel(const std::filesystem::path& audioURL,
                                       const std::stop_token& stop) {
    SoundFileReader reader(audioURL);
    const int channels = std::max(reader.channelCount(), 1);
    std::vector<float> samples;
    // A negative count converted to size_t would be enormous and make reserve throw.
    samples.reserve(static_cast<std::size_t>(std::max<qint64>(reader.frameCount(), 0)));
    std::vector<float> block(static_cast<std::size_t>(framesPerLabellingRead * channels));
    while (const qint64 read = reader.readFrames(block.data(), framesPerLabellingRead)) {
        for (qint64 frame = 0; frame < read; ++frame) {
            // Frames are interleaved, so with two channels frame 3 starts at index 6.
            samples.push_back(block[static_cast<std::size_t>(frame * channels)]);
        }
        throwIfLabellingStopped(stop);
    }
    return samples;
}

struct LabelledText {
    std::optional<QString> text;
    std::exception_ptr error;
};

LabelledText labelSpeakerTurns(const std::filesystem::path& audioURL,
                               const QString& transcriptionText,
                               const QList<TranscriptionSegment>& timestamps,
                               const std::stop_token& stop) {
    try {
        throwIfLabellingStopped(stop);
        const std::vector<float> samples = readLabelledChannel(audioURL, stop);
        throwIfLabellingStopped(stop);
        const SpeakerDiarizer diarizer{.sampleRate = 16000, .windowSizeMs = 500, .maxSpeakers = 4};
        const QList<SpeakerSegment> segments =
            diarizer.diarize(samples, transcriptionText, timestamps);
        throwIfLabellingStopped(stop);
        // Neighbouring segments of one speaker are merged, so labels 1, 1, 1 arrive as one segment
        // and give no text, while 1, 2, 1 stay three.
        if (segments.isEmpty() || (segments.size() == 1 && segments.front().speaker == 1)) {
            return {};
        }
        return {SpeakerDiarizer::formatDiarizedText(segments), nullptr};
    } catch (...) {
        // Carried as a pointer because QtConcurrent would deliver a non-QException as
        // QUnhandledException, hiding the CancellationError type.
        return {std::nullopt, std::current_exception()};
    }
}

} // namespace

QCoro::Task<std::optional<QString>> SpeakerTurnLabeller::runSpeakerDiarization(
    std::filesystem::path audioURL, QString transcriptionText,
    QList<TranscriptionSegment> timestamps, std::stop_token stop) {
    // Captured by copy, so the worker never reads the coroutine's own frame.
    const auto work = [audioURL, transcriptionText, timestamps, stop] {
        return labelSpeakerTurns(audioURL, transcriptionText, timestamps, stop);
    };
    QFuture<LabelledText> running = QtConcurrent::run(work);
    LabelledText labelled = co_await running;
    if (labelled.error) {
        std::rethrow_exception(labelled.error);
    }
    co_return std::move(labelled.text);
}

} // namespace velmora
