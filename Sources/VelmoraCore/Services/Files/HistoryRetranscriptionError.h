#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A library item that cannot be transcribed again. what() returns the
// user-facing description in UTF-8.
class HistoryRetranscriptionError : public std::runtime_error {
public:
    enum class Case {
        audioUnavailable,
    };

    explicit HistoryRetranscriptionError(Case errorCase);

    Case errorCase() const noexcept { return case_; }
    // "This Library item no longer has playable audio."
    QString message() const;

private:
    Case case_;
};

} // namespace velmora
