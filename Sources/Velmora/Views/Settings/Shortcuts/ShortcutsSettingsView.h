#pragma once

#include "ShortcutCaptureTarget.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QLatin1StringView>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace velmora {

class HistoryShortcutStore;
class HotkeyRoadSection;
class InterfaceShortcutStore;
class ModeManager;
class ModeShortcutStore;
class ShortcutActionSettingsSection;
class ShortcutKeyButton;
class ShortcutsTipsSection;
class UserDefaultsStore;
class VLAnimationDriver;
class VLLabel;
class WorkflowShortcutStore;
class WorkspaceShortcutStore;

// The shortcuts page of the settings: the recording hotkey (a chord or one
// modifier key) with how it starts and stops recording, the command-mode
// chord, the in-app shortcuts of workspaces, workflows, the interface and
// the Transcripts list, one switching shortcut per mode, the switch that
// lets links start recording, and tips.
//
// Every change is written at once: the hotkey, the command-mode chord and
// the behaviour to the settings (which the application shell watches), the
// other chords to the shared shortcut stores. At most one field records at
// a time; while one does, the process-wide capture flag is set, so the
// global hotkey lets go of its keys. Hiding or destroying the page ends any
// recording.
class ShortcutsSettingsView : public QWidget {
    Q_OBJECT

public:
    // Read by this page only.
    static constexpr QLatin1StringView hotkeyDisplayKey{"hotkeyDisplay"};
    static constexpr QLatin1StringView commandModeDisplayKey{"commandModeDisplay"};

    static constexpr qint64 defaultHotkeyKeyCode = 49;
    static constexpr qint64 defaultHotkeyModifiers = 524288;
    static constexpr qint64 defaultCommandModeKeyCode = 8;
    static constexpr qint64 defaultCommandModeModifiers = 1572864;
    static inline const QString defaultCommandModeDisplay = QStringLiteral("⌘⌥ C");
    static constexpr int sectionSpacing = 24;

    struct Environment {
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults;
        // The modes, the shortcut stores and the clock must be handed in.
        ModeManager* modeManager = nullptr;
        ModeShortcutStore* modeShortcuts = nullptr;
        WorkflowShortcutStore* workflowShortcuts = nullptr;
        WorkspaceShortcutStore* workspaceShortcuts = nullptr;
        HistoryShortcutStore* historyShortcuts = nullptr;
        InterfaceShortcutStore* interfaceShortcuts = nullptr;
        // This build's channel when absent.
        std::optional<AppDistributionChannel> channel;
        // The monitors of the session's keyboard; required.
        std::optional<ShortcutCaptureMonitorCoordinator::MonitorOperations> monitorOperations;
        ContinuousClock* clock = nullptr;
        // The road the global hotkey takes; without one the page says
        // nothing of a road and records the hotkey as on X11.
        std::shared_ptr<HotkeyRoadStatus> hotkeyRoad{};
    };

    explicit ShortcutsSettingsView(Environment environment, QWidget* parent = nullptr);
    ~ShortcutsSettingsView() override;

    // Arms the field of the target, or ends recording with none.
    void setCaptureTarget(const std::optional<ShortcutCaptureTarget>& target);
    const std::optional<ShortcutCaptureTarget>& captureTarget() const { return captureTarget_; }

    // Each arms its field, or ends recording when that very field is armed.
    void toggleGlobalCapture();
    void toggleCommandModeCapture();
    void toggleWorkspaceCapture(WorkspaceShortcutAction action);
    void toggleWorkflowCapture(WorkflowShortcutAction action);
    void toggleInterfaceCapture(InterfaceShortcutAction action);
    void toggleHistoryCapture(HistoryShortcutAction action);
    void toggleModeCapture(const QUuid& modeId);

    bool isRecordingGlobalHotkey() const;
    bool isRecordingCommandMode() const;
    bool isRecordingWorkspaceShortcut(WorkspaceShortcutAction action) const;
    bool isRecordingWorkflowShortcut(WorkflowShortcutAction action) const;
    bool isRecordingInterfaceShortcut(InterfaceShortcutAction action) const;
    bool isRecordingHistoryShortcut(HistoryShortcutAction action) const;
    bool isRecordingModeShortcut(const QUuid& modeId) const;

    // A chord the capture reported: stored for the armed field.
    void handleShortcutCapture(int keyCode, quint64 modifiers, const QString& display);
    // Write the chord's key code, modifiers and display text, in that order,
    // then end recording.
    void setHotkey(int keyCode, quint64 modifiers, const QString& display);
    void setCommandModeShortcut(int keyCode, quint64 modifiers, const QString& display);

    // The stored behaviour; automatic when absent or not one of the four.
    HotkeyInteractionBehavior hotkeyBehavior() const;
    void setHotkeyBehavior(HotkeyInteractionBehavior behavior);

    ShortcutCaptureMonitorCoordinator& captureCoordinator() const { return *coordinator_; }
    ShortcutKeyButton& hotkeyButton() const { return *hotkeyButton_; }
    ShortcutKeyButton& commandModeButton() const { return *commandModeButton_; }
    QComboBox& activationPicker() const { return *activationPicker_; }
    VLLabel& hotkeyHint() const { return *hotkeyHint_; }
    // The hint's opacity now: its text fades in when the hotkey field starts
    // or stops recording.
    double hotkeyHintOpacity() const;
    ShortcutActionSettingsSection& workspaceSection() const { return *workspaceSection_; }
    ShortcutActionSettingsSection& workflowSection() const { return *workflowSection_; }
    ShortcutActionSettingsSection& interfaceSection() const { return *interfaceSection_; }
    ShortcutActionSettingsSection& historySection() const { return *historySection_; }
    ShortcutActionSettingsSection& modeSection() const { return *modeSection_; }
    ShortcutsTipsSection& tipsSection() const { return *tipsSection_; }
    // None without a road.
    HotkeyRoadSection* roadSection() const { return roadSection_; }
    // The recorder's row and the chord presets; hidden where the desktop
    // owns the binding.
    QWidget& hotkeyRecorderRow() const { return *hotkeyRecorderRow_; }
    QWidget& hotkeyPresetsRow() const { return *hotkeyPresetsRow_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildRoadSection();
    void buildGlobalHotkeySection();
    // The recorder gives way where the desktop owns the binding, and the
    // behaviours that need a release are disabled where none arrives.
    void followRoad();
    void buildCommandModeSection();
    void buildActionSections();
    void buildModeSection();
    void connectSignals();

    // The stored recording hotkey and command-mode chord.
    qint64 storedInteger(QLatin1StringView key, qint64 fallback) const;
    void writeChord(QLatin1StringView keyCodeKey, QLatin1StringView modifiersKey,
                    QLatin1StringView displayKey, int keyCode, quint64 modifiers,
                    const QString& display);
    void refreshHotkeyFields();
    void refreshActionSections();
    void refreshModeRows();
    void modesChanged();
    void toggle(const ShortcutCaptureTarget& target);
    bool isRecording(const ShortcutCaptureTarget& target) const;

    const std::shared_ptr<UserDefaultsStore> defaults_;
    ModeManager& modeManager_;
    ModeShortcutStore& modeShortcuts_;
    WorkflowShortcutStore& workflowShortcuts_;
    WorkspaceShortcutStore& workspaceShortcuts_;
    HistoryShortcutStore& historyShortcuts_;
    InterfaceShortcutStore& interfaceShortcuts_;
    const AppDistributionChannel channel_;
    ContinuousClock& clock_;
    std::optional<ShortcutCaptureTarget> captureTarget_;
    const ShortcutCaptureMonitorCoordinator::MonitorOperations monitors_;
    std::unique_ptr<ShortcutCaptureMonitorCoordinator> coordinator_;
    const std::shared_ptr<HotkeyRoadStatus> hotkeyRoad_;

    HotkeyRoadSection* roadSection_ = nullptr;
    QWidget* hotkeyRecorderRow_ = nullptr;
    QWidget* hotkeyPresetsRow_ = nullptr;
    QWidget* recorderDivider_ = nullptr;
    QWidget* presetsDivider_ = nullptr;
    ShortcutKeyButton* hotkeyButton_ = nullptr;
    QComboBox* activationPicker_ = nullptr;
    VLLabel* hotkeyHint_ = nullptr;
    VLAnimationDriver* hintFade_ = nullptr;
    bool hintShowsRecording_ = false;
    ShortcutKeyButton* commandModeButton_ = nullptr;
    ShortcutActionSettingsSection* workspaceSection_ = nullptr;
    ShortcutActionSettingsSection* workflowSection_ = nullptr;
    ShortcutActionSettingsSection* interfaceSection_ = nullptr;
    ShortcutActionSettingsSection* historySection_ = nullptr;
    ShortcutActionSettingsSection* modeSection_ = nullptr;
    ShortcutsTipsSection* tipsSection_ = nullptr;
};

} // namespace velmora
