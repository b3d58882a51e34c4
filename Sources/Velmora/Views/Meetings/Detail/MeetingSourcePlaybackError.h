#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// Why a meeting's source audio did not play. what() returns the user-facing
// description in UTF-8.
class MeetingSourcePlaybackError : public std::runtime_error {
public:
    enum class Case {
        unableToStart,
    };

    explicit MeetingSourcePlaybackError(Case errorCase = Case::unableToStart);

    Case errorCase() const noexcept { return case_; }
    // "Playback could not start."
    QString message() const;

    bool operator==(const MeetingSourcePlaybackError& other) const noexcept {
        return case_ == other.case_;
    }

private:
    Case case_;
};

} // namespace velmora
