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
        // The new transcript could not be written to the library.
        saveFailed,
    };

    explicit HistoryRetranscriptionError(Case errorCase);

    Case errorCase() const noexcept { return case_; }
    // "This Library item no longer has playable audio." /
    // "The new transcript could not be saved to the Library."
    QString message() const;

private:
    Case case_;
};

} // namespace velmora
