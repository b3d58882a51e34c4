// The dictation run over the core's operations; a failed speaker labelling
// is logged here, as the plain text goes on.

#include "AppStateLog.h"
#include "AppStateParts.h"

namespace velmora {

DictationRun AppState::Parts::makeDictationRun() {
    DictationRun::Listener listener;
    listener.speakerLabellingFailed = [](const QString& reason) {
        qCCritical(lcAppState, "Diarization failed, using plain text: %s", qUtf8Printable(reason));
    };
    return {dictationOperations_.dictationRunPorts(), std::move(listener)};
}

} // namespace velmora
