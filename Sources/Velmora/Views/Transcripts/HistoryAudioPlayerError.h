#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// Why the Transcripts player did not play a record's audio. what() returns
// the user-facing description in UTF-8.
class HistoryAudioPlayerError : public std::runtime_error {
public:
    enum class Case {
        unableToStart,
    };

    explicit HistoryAudioPlayerError(Case errorCase = Case::unableToStart);

    Case errorCase() const noexcept { return case_; }
    // "Playback could not start."
    QString message() const;

    bool operator==(const HistoryAudioPlayerError& other) const noexcept {
        return case_ == other.case_;
    }

private:
    Case case_;
};

} // namespace velmora
