#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace velmora {

// The cases of AudioConversionError.
enum class AudioConversionErrorCase {
    fileTooLong,      // payload: the length in whole minutes
    conversionFailed, // payload: what went wrong
    noAudioTrack,     // no payload
    fileTooShort,     // no payload
};

// An imported audio or video file that could not be turned into the
// canonical transcription file. what() returns the user-facing description in
// UTF-8. Two errors are equal when they have the same case and payload.
class AudioConversionError : public kestrune::CaseError<AudioConversionErrorCase> {
public:
    using Case = AudioConversionErrorCase;

    static AudioConversionError fileTooLong(qint64 minutes);
    static AudioConversionError conversionFailed(const QString& text);
    static AudioConversionError noAudioTrack();
    static AudioConversionError fileTooShort();

    // fileTooLong only; 0 for the other cases.
    qint64 minutes() const noexcept { return minutes_; }
    // conversionFailed only; empty for the other cases.
    const QString& text() const noexcept { return text_; }

    QString message() const;

    bool operator==(const AudioConversionError& other) const {
        return errorCase() == other.errorCase() && minutes_ == other.minutes_ &&
               text_ == other.text_;
    }

private:
    AudioConversionError(Case errorCase, qint64 minutes, QString text);

    static QString describe(Case errorCase, qint64 minutes, const QString& text);

    qint64 minutes_;
    QString text_;
};

} // namespace velmora
