#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct whisper_context;

namespace velmora {

// Owns one loaded whisper.cpp context (one ggml model in memory) and runs
// decodes on it one at a time: calls from several threads wait for each other,
// so two decodes never share the context.
class WhisperContext {
public:
    struct TimestampedSegment {
        double start = 0.0; // seconds
        double end = 0.0;   // seconds
        QString text;       // as whisper.cpp gives it, usually with a leading space

        bool operator==(const TimestampedSegment&) const = default;
    };

    struct TranscriptionOutput {
        // All segment texts joined without separator, trimmed at both ends.
        QString text;
        std::vector<TimestampedSegment> segments;
        // The language code whisper.cpp decoded in, detected or as given.
        std::optional<QString> detectedLanguage;

        bool operator==(const TranscriptionOutput&) const = default;
    };

    // Loads the ggml model file at path on the calling thread. Throws
    // WhisperError (modelLoadFailed) when whisper.cpp cannot load it.
    static std::unique_ptr<WhisperContext> createContext(const QString& path);

    ~WhisperContext();
    WhisperContext(const WhisperContext&) = delete;
    WhisperContext& operator=(const WhisperContext&) = delete;

    // Decodes mono 32-bit float samples at 16 kHz (at most one decoding
    // window; the count must fit an int) with greedy sampling. language is a
    // code such as "en"; absent or "auto" lets whisper.cpp detect it. Throws
    // WhisperError (transcriptionFailed) when whisper.cpp reports a failure.
    TranscriptionOutput fullTranscribe(const std::vector<float>& samples,
                                       const std::optional<QString>& language);

private:
    explicit WhisperContext(whisper_context* context);

    std::mutex mutex_;
    whisper_context* context_;
};

} // namespace velmora
