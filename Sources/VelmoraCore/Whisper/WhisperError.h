#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A failure of local Whisper transcription. what() returns the user-facing
// description in UTF-8.
class WhisperError : public std::runtime_error {
public:
    enum class Case {
        modelLoadFailed,     // payload: the model file path
        modelNotFound,       // payload: the model's identifier or file name
        contextReleased,     // no payload
        transcriptionFailed, // no payload
        aborted,             // no payload
    };

    explicit WhisperError(Case errorCase, QString payload = {});

    static WhisperError modelLoadFailed(const QString& path) {
        return WhisperError(Case::modelLoadFailed, path);
    }
    static WhisperError modelNotFound(const QString& name) {
        return WhisperError(Case::modelNotFound, name);
    }

    // The user-facing description of a case with its payload.
    static QString describe(Case errorCase, const QString& payload = {});

    Case errorCase() const noexcept { return case_; }
    const QString& payload() const noexcept { return payload_; }
    QString message() const { return describe(case_, payload_); }

private:
    Case case_;
    QString payload_;
};

} // namespace velmora
