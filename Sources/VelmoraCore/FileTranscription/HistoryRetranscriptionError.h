#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of HistoryRetranscriptionError.
enum class HistoryRetranscriptionErrorCase {
    audioUnavailable,
    // The new transcript could not be written to the library.
    saveFailed,
};

// A library item that cannot be transcribed again. what() returns the
// user-facing description in UTF-8.
class HistoryRetranscriptionError : public kestrune::CaseError<HistoryRetranscriptionErrorCase> {
public:
    using Case = HistoryRetranscriptionErrorCase;

    explicit HistoryRetranscriptionError(Case errorCase);

    // "This Library item no longer has playable audio." /
    // "The new transcript could not be saved to the Library."
    QString message() const;

private:
};

} // namespace velmora
