#pragma once

#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace velmora {

// An imported audio or video file that could not be turned into the
// canonical transcription file. what() returns the user-facing description in
// UTF-8. Two errors are equal when they have the same case and payload.
class AudioConversionError : public std::runtime_error {
public:
    enum class Case {
        fileTooLong,      // payload: the length in whole minutes
        conversionFailed, // payload: what went wrong
        noAudioTrack,     // no payload
        fileTooShort,     // no payload
    };

    static AudioConversionError fileTooLong(qint64 minutes);
    static AudioConversionError conversionFailed(const QString& text);
    static AudioConversionError noAudioTrack();
    static AudioConversionError fileTooShort();

    Case errorCase() const noexcept { return case_; }
    // fileTooLong only; 0 for the other cases.
    qint64 minutes() const noexcept { return minutes_; }
    // conversionFailed only; empty for the other cases.
    const QString& text() const noexcept { return text_; }

    QString message() const;

    bool operator==(const AudioConversionError& other) const {
        return case_ == other.case_ && minutes_ == other.minutes_ && text_ == other.text_;
    }

private:
    AudioConversionError(Case errorCase, qint64 minutes, QString text);

    static QString describe(Case errorCase, qint64 minutes, const QString& text);

    Case case_;
    qint64 minutes_;
    QString text_;
};

} // namespace velmora
