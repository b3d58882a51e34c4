/*
 * Builds the error's description from its case and payload, once for what() and again whenever
 * message() is called.
 */
#include "WhisperError.h"

#include <utility>

namespace velmora {

// The base is initialised before payload_, so describe() reads the payload before it is moved
// from.
WhisperError::WhisperError(Case errorCase, QString payload)
    : CaseError(errorCase, describe(errorCase, payload).toStdString())
    , payload_(std::move(payload)) {}

QString WhisperError::describe(Case errorCase, const QString& payload) {
    switch (errorCase) {
    case Case::modelLoadFailed:
        return QStringLiteral("Failed to load whisper model at: ") + payload;
    case Case::modelNotFound:
        return QStringLiteral("Model not found: ") + payload;
    case Case::contextReleased:
        return QStringLiteral("Whisper context has been released");
    case Case::transcriptionFailed:
        return QStringLiteral("Whisper transcription failed");
    case Case::aborted:
        return QStringLiteral("Whisper transcription was aborted (timeout or cancellation)");
    }
    // Reached only for a value outside the enumeration, since each case above returns.
    return {};
}

} // namespace velmora
