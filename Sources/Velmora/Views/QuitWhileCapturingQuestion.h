#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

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

    // The window the question belongs to.
    struct Owner {
        // The window it opens centred over and stays in front of (the main
        // window when shown, else the pill when shown); none centres it on
        // the screen. Not owned: the question outlives it safely.
        QWidget* window = nullptr;
        // Called on the question before it is shown (its taskbar state: it
        // has no entry of its own).
        std::function<void(QWidget&)> prepareWindow = {};
    };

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
    // from there.
    static std::unique_ptr<QMessageBox> present(Capture capture, const Owner& owner,
                                                std::function<void(bool quits)> answered);
};

} // namespace velmora
