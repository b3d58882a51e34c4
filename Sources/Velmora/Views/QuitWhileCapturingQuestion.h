#pragma once

#include "Velmora/Design/MessageBoxOwner.h"

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;

namespace velmora {

class RecordingState;

// The one question every way of quitting asks while something records (the
// popover's Quit, the tray menu's, Ctrl+Q): "Quit While Recording?", with
// Cancel as the default and Quit. Ways with no one to ask (a termination
// signal, the session ending) stop and save instead.
class QuitWhileCapturingQuestion {
public:
    // What quitting now would end.
    enum class Capture { none, dictation, meeting };

    QuitWhileCapturingQuestion() = delete;

    // A dictation starting, recording, paused or being transcribed comes
    // first; else a meeting whose capture starts or runs.
    static Capture runningCapture(const RecordingState& recording, bool meetingCaptures);
    // What the question says quitting does to the capture.
    static QString consequence(Capture capture);

    // Builds the question (a window of its own, named "quitConfirmation",
    // its buttons "quitCancelButton" and "quitConfirmButton") and shows it
    // over its owner, within the screen's free area; `answered` learns
    // whether the user chose Quit, once, and the caller may let the box go
    // from there. The owner is the main window when shown, else the pill
    // when shown.
    static std::unique_ptr<QMessageBox> present(Capture capture, MessageBoxOwner owner,
                                                std::function<void(bool quits)> answered);
};

} // namespace velmora
