/*
 * Loads a speech model through whisper.cpp and turns samples into text with times. createContext
 * makes the object that owns the raw context, and fullTranscribe runs a decode, then reads the
 * segments and the language back out of that same context. Because the results live there, one
 * mutex covers both the decode and the reading.
 */
#include "WhisperContext.h"

#include "WhisperError.h"
#include "WhisperLog.h"

#include <QByteArray>
#include <QThread>

#include <whisper.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace velmora {
namespace {

// whisper.cpp counts segment times in units of 10 ms.
constexpr double whisperTimeUnitsPerSecond = 100.0;

// Leaves one processor free: 8 give 7 threads. idealThreadCount() can be 1, and max then keeps the
// result at 1 instead of 0.
int decodingThreadCount() {
    return std::max(1, QThread::idealThreadCount() - 1);
}

QByteArray segmentText(whisper_context* context, int index) {
    const char* text = whisper_full_get_segment_text(context, index);
    return text == nullptr ? QByteArray() : QByteArray(text);
}

std::optional<QString> decodedLanguage(whisper_context* context) {
    const int id = whisper_full_lang_id(context);
    const char* code = id < 0 ? nullptr : whisper_lang_str(id);
    return code == nullptr ? std::nullopt : std::optional<QString>(QString::fromUtf8(code));
}

} // namespace

WhisperContext::WhisperContext(whisper_context* context) : context_(context) {}

WhisperContext::~WhisperContext() {
    whisper_free(context_);
}

std::unique_ptr<WhisperContext> WhisperContext::createContext(const QString& path) {
    routeWhisperLogging();

    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;

    // The temporary UTF-8 path lives until this full expression ends, which covers the call.
    whisper_context* context =
        whisper_init_from_file_with_params(path.toUtf8().constData(), params);
    if (context == nullptr) {
        throw WhisperError::modelLoadFailed(path);
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<WhisperContext>(new WhisperContext(context));
}

WhisperContext::TranscriptionOutput
WhisperContext::fullTranscribe(const std::vector<float>& samples,
                               const std::optional<QString>& language) {
    const std::lock_guard lock(mutex_);

    // whisper_full takes the sample count as an int, so a larger vector is refused before the cast
    // below could change its size.
    if (samples.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw WhisperError(WhisperError::Case::transcriptionFailed);
    }

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = decodingThreadCount();
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;

    // Stays alive until whisper_full returns.
    const QByteArray languageCode =
        language && *language != QLatin1String("auto") ? language->toUtf8() : QByteArray();
    // An absent language, "auto" and an empty string all end up as null here, which asks
    // whisper.cpp to detect the language.
    params.language = languageCode.isEmpty() ? nullptr : languageCode.constData();

    if (whisper_full(context_, params, samples.data(), static_cast<int>(samples.size())) != 0) {
        throw WhisperError(WhisperError::Case::transcriptionFailed);
    }

    TranscriptionOutput output;
    // Joined as bytes, since a character may be split across two segments.
    QByteArray joined;
    const int segmentCount = whisper_full_n_segments(context_);
    output.segments.reserve(static_cast<std::size_t>(std::max(0, segmentCount)));
    for (int i = 0; i < segmentCount; ++i) {
        TimestampedSegment segment;
        // A time of 150 units becomes 1.5 seconds.
        segment.start = static_cast<double>(whisper_full_get_segment_t0(context_, i)) /
                        whisperTimeUnitsPerSecond;
        segment.end = static_cast<double>(whisper_full_get_segment_t1(context_, i)) /
                      whisperTimeUnitsPerSecond;
        // Decoded alone, a segment cut inside a character shows replacement characters; the joined
        // bytes make that character whole again.
        const QByteArray text = segmentText(context_, i);
        segment.text = QString::fromUtf8(text);
        joined += text;
        output.segments.push_back(std::move(segment));
    }
    output.text = QString::fromUtf8(joined).trimmed();
    output.detectedLanguage = decodedLanguage(context_);
    return output;
}

} // namespace velmora
