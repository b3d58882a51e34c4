#pragma once

#include "VelmoraCore/Dictation/RecordingState.h"

#include <QList>
#include <QString>

namespace velmora {

// The named actions a screen reader is offered on the pill, by the state it
// shows; each names the handler of the pill it calls.
struct RecordingPillAccessibilityActions {
    enum class Handler {
        pause,
        resume,
        stop,
        cancel,
        copy,
        insertOrCopy,
        openTranscripts,
        dismiss,
        retry,
    };

    struct Action {
        QString name;
        Handler handler = Handler::cancel;

        bool operator==(const Action&) const = default;
    };

    // The actions in order; none while idle. `insertionTitle` names the
    // insert action of a finished dictation, as given.
    static QList<Action> actions(const RecordingState& state, const QString& insertionTitle);
};

} // namespace velmora
