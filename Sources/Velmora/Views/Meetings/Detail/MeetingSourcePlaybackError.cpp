/*
 * Maps an error case to its user-facing text, used for both what() and message().
 */
#include "MeetingSourcePlaybackError.h"

namespace velmora {

namespace {

// A free function, so the constructor can call it before the base exists.
QString messageFor(MeetingSourcePlaybackError::Case errorCase) {
    switch (errorCase) {
    case MeetingSourcePlaybackError::Case::unableToStart:
        break;
    }
    return QStringLiteral("Playback could not start.");
}

} // namespace

MeetingSourcePlaybackError::MeetingSourcePlaybackError(Case errorCase)
    : std::runtime_error(messageFor(errorCase).toStdString()), case_(errorCase) {}

QString MeetingSourcePlaybackError::message() const {
    return messageFor(case_);
}

} // namespace velmora
