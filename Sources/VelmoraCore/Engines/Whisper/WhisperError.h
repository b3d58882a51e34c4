#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of WhisperError.
enum class WhisperErrorCase {
    modelLoadFailed,     // payload: the model file path
    modelNotFound,       // payload: the model's identifier or file name
    contextReleased,     // no payload
    transcriptionFailed, // no payload
    aborted,             // no payload
};

// A failure of local Whisper transcription. what() returns the user-facing
// description in UTF-8.
class WhisperError : public kestrune::CaseError<WhisperErrorCase> {
public:
    using Case = WhisperErrorCase;

    explicit WhisperError(Case errorCase, QString payload = {});

    static WhisperError modelLoadFailed(const QString& path) {
        return WhisperError(Case::modelLoadFailed, path);
    }
    static WhisperError modelNotFound(const QString& name) {
        return WhisperError(Case::modelNotFound, name);
    }

    // The user-facing description of a case with its payload.
    static QString describe(Case errorCase, const QString& payload = {});

    const QString& payload() const noexcept { return payload_; }
    QString message() const { return describe(errorCase(), payload_); }

private:
    QString payload_;
};

} // namespace velmora
