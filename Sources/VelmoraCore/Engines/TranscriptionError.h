#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace velmora {

// The cases of TranscriptionError.
enum class TranscriptionErrorCase {
    apiError,                   // payload: status code and message
    transcriptionFailed,        // payload: a message
    audioFileTooLarge,          // payload: the size in megabytes
    rateLimited,                // payload: a message already phrased for the user
    missingAPIKey,              // no payload
    invalidResponse,            // no payload
    modelNotFound,              // no payload
    parakeetModelNotDownloaded, // no payload
    notSignedIn,                // no payload
};

// A failure of a speech-to-text engine that the interface shows to the user.
// what() returns the user-facing description in UTF-8. Two errors are equal
// when they have the same case and equal payloads.
class TranscriptionError : public kestrune::CaseError<TranscriptionErrorCase> {
public:
    using Case = TranscriptionErrorCase;

    static TranscriptionError apiError(int statusCode, const QString& message);
    static TranscriptionError transcriptionFailed(const QString& message);
    static TranscriptionError audioFileTooLarge(qint64 megabytes);
    static TranscriptionError rateLimited(const QString& message);
    static TranscriptionError missingAPIKey();
    static TranscriptionError invalidResponse();
    static TranscriptionError modelNotFound();
    static TranscriptionError parakeetModelNotDownloaded();
    static TranscriptionError notSignedIn();

    // apiError only; 0 for the other cases.
    int statusCode() const noexcept { return static_cast<int>(number_); }
    // audioFileTooLarge only; 0 for the other cases.
    qint64 sizeMegabytes() const noexcept { return number_; }
    // The carried text of apiError, transcriptionFailed and rateLimited;
    // empty for the other cases.
    const QString& payloadText() const noexcept { return text_; }

    // The user-facing description.
    QString message() const;

    bool operator==(const TranscriptionError& other) const {
        return errorCase() == other.errorCase() && number_ == other.number_ && text_ == other.text_;
    }

private:
    TranscriptionError(Case errorCase, qint64 number, QString text);

    static QString describe(Case errorCase, qint64 number, const QString& text);

    qint64 number_;
    QString text_;
};

} // namespace velmora
