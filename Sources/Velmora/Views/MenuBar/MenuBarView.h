#pragma once

#include "MenuBarActionButton.h"
#include "Velmora/Views/QuitWhileCapturingQuestion.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Presentation/CaptureActivity.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace velmora {

class AppState;
class BottomBarButton;
class CopyFeedbackController;
class HotkeyRoadStatus;
class MenuBarAttentionBanner;
class MenuBarRecordCard;
class MenuBarResultCard;
class ModeManager;
class Pasteboard;
class PermissionsManager;
class RecordingState;
class WhisperModelManager;

// The tray popover's content, 320 wide: a banner when dictation needs
// attention (with the buttons that fix it), the record card that starts,
// stops, cancels or resumes, the last delivered text with insert and copy,
// and a bottom bar to the main window, the audio devices, the settings and
// quit. Everything shown is read from the application state and the shared
// services whenever they announce a change; what the user does goes to
// them or to the action callbacks.
class MenuBarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentWidth = 320;
    static constexpr std::chrono::milliseconds copyFeedbackDuration{1500};

    // What the popover reaches the rest of the application through.
    struct Actions {
        // The recording toggle: start, stop, cancel the preparation or the
        // transcription.
        std::function<void()> onRecord;
        std::function<void()> onResumeRecording;
        std::function<void()> onOpenApp;
        std::function<void()> onOpenAudioDevices;
        std::function<void()> onOpenSettings;
        // Asks the application to terminate.
        std::function<void()> requestTermination;
    };

    // The services the popover shows and drives.
    struct Services {
        WhisperModelManager& modelManager;
        PermissionsManager& permissions;
        ModeManager& modeManager;
        AppInstallContext installContext;
        ContinuousClock& clock;
        // The desktop's animation setting; must be handed in.
        std::optional<bool> reduceMotion = std::nullopt;
        // The hotkey's road, which says which chord starts a recording; the
        // stored hotkey is named when null.
        std::shared_ptr<HotkeyRoadStatus> hotkeyRoad = nullptr;
        // The desktop clipboard when null.
        std::shared_ptr<Pasteboard> pasteboard = nullptr;
        // Shows a file in the file manager; required.
        std::function<void(const std::filesystem::path&)> revealFile = {};
        // The machine the recommended voice quality profile is chosen for.
        SystemCapabilityProfile machine = SystemCapabilityProfile::current();
        // Whether a meeting's capture starts or runs now (none when empty).
        std::function<bool()> meetingCaptures = {};
        // Whom the quit question opens over (the screen's centre when empty).
        std::function<MessageBoxOwner()> quitQuestionOwner = {};
    };

    MenuBarView(AppState& appState, Services services, Actions actions, QWidget* parent = nullptr);
    ~MenuBarView() override;

    static CaptureActivity captureActivity(const RecordingState& state);
    // The record card's accent for a recording state.
    static QColor accent(const RecordingState& state);
    // "<title> · <n> words[ · <flag> <CODE>][ · <detail>]".
    static QString resultSummary(const QString& completionTitle, const QString& text,
                                 const std::optional<QString>& detectedLanguage,
                                 const std::optional<QString>& completionDetail);

    WorkspaceReadiness workspaceReadiness() const;
    bool showsQuitConfirmation() const { return quitConfirmation_ != nullptr; }
    // The open quit question, while there is one.
    QMessageBox* quitConfirmation() const { return quitConfirmation_.get(); }
    const CopyFeedbackController& copyFeedback() const { return *copyFeedback_; }

    // Reads everything again (also done on every change it follows).
    void refresh();

    void insertLastTranscription();
    void copyLastTranscription();
    void quit();
    void revealInstalledApp();
    void revealCurrentBuild();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildContent();
    void buildBottomBar();
    void connectState();
    void perform(MenuBarActionButton::Action action);
    // The model the readiness asks for: the damaged one again, else the
    // recommended first model.
    WhisperModel modelToDownload(const WorkspaceReadiness& readiness) const;
    void downloadRecommendedModel();
    void presentQuitConfirmation(QuitWhileCapturingQuestion::Capture capture);
    void closePopover();
    void reveal(const std::filesystem::path& file) const;

    AppState& appState_;
    Services services_;
    const Actions actions_;
    const bool reduceMotion_;
    std::unique_ptr<CopyFeedbackController> copyFeedback_;
    std::unique_ptr<QMessageBox> quitConfirmation_;
    MenuBarAttentionBanner* banner_ = nullptr;
    MenuBarRecordCard* recordCard_ = nullptr;
    MenuBarResultCard* resultCard_ = nullptr;
};

} // namespace velmora
