/*
 * Keeps the wording of both cases in one switch, from which what() and message() are each made, so
 * the two texts cannot drift apart.
 */
#include "HistoryRetranscriptionError.h"

namespace velmora {

namespace {

QString messageOf(HistoryRetranscriptionError::Case errorCase) {
    switch (errorCase) {
    case HistoryRetranscriptionError::Case::audioUnavailable:
        return QStringLiteral("This Library item no longer has playable audio.");
    case HistoryRetranscriptionError::Case::saveFailed:
        return QStringLiteral("The new transcript could not be saved to the Library.");
    }
    // A value outside the enum is undefined behaviour here, so a new case needs its own branch
    // above.
    Q_UNREACHABLE();
    return {};
}

} // namespace

HistoryRetranscriptionError::HistoryRetranscriptionError(Case errorCase)
    : CaseError(errorCase, messageOf(errorCase).toStdString()) {}

QString HistoryRetranscriptionError::message() const {
    return messageOf(errorCase());
}

} // namespace velmora
