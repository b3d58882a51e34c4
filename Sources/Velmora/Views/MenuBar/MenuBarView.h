#pragma once

#include "VelmoraCore/Configuration/Presentation/CaptureActivity.h"
#include "VelmoraCore/Configuration/Presentation/WorkspaceReadiness.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class AppState;
class RecordingState;

// The tray popover's content: the record control, the status of the
// capture or the readiness, the last transcription when there is one, and
// the footer actions. Shows the application state and forwards the user's
// intent through its callbacks.
class MenuBarView final : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onRecord;
        std::function<void()> onResumeRecording;
        std::function<void()> onOpenApp;
        std::function<void()> onOpenAudioDevices;
        std::function<void()> onOpenSettings;
        std::function<void()> onQuit;
    };

    // readiness is asked each time the view refreshes.
    MenuBarView(AppState& appState, std::function<WorkspaceReadiness()> readiness,
                Callbacks callbacks, QWidget* parent = nullptr);

    static CaptureActivity captureActivity(const RecordingState& state);

    // Reads the state again (also done on every change it follows).
    void refresh();

private:
    void buildRecordControl();
    void buildStatus();
    void buildLastTranscription();
    void buildFooter();
    void connectState();

    AppState& appState_;
    const std::function<WorkspaceReadiness()> readiness_;
    const Callbacks callbacks_;
    QPushButton* recordButton_ = nullptr;
    QLabel* recordDetail_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* statusDetail_ = nullptr;
    QLabel* lastTranscription_ = nullptr;
};

} // namespace velmora
