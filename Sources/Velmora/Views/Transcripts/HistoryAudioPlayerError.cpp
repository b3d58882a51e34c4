/*
 * Maps an error case to one text, used for both what() and message().
 */
#include "HistoryAudioPlayerError.h"

namespace velmora {

namespace {

QString messageFor(HistoryAudioPlayerError::Case errorCase) {
    // There is no default label, so compilers that check enum switches can point out a case added
    // without its own text.
    switch (errorCase) {
    case HistoryAudioPlayerError::Case::unableToStart:
        break;
    }
    return QStringLiteral("Playback could not start.");
}

} // namespace

HistoryAudioPlayerError::HistoryAudioPlayerError(Case errorCase)
    : std::runtime_error(messageFor(errorCase).toStdString()), case_(errorCase) {}

QString HistoryAudioPlayerError::message() const {
    return messageFor(case_);
}

} // namespace velmora
