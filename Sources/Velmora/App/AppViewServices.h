/*
 * Declares the implementation of ViewServices that views receive, so that they can depend on that
 * interface without knowing ApplicationServices. It holds a single reference to that object and
 * answers through it, with no state of its own.
 */
#pragma once

#include "Velmora/Views/Environment/ViewServices.h"

namespace velmora {

// A forward declaration is enough while the class holds only a reference. The full definition is
// needed just where the accessors are implemented, which keeps it out of whatever includes this
// header.
class ApplicationServices;

// The views' services as the composition root built them.
class AppViewServices final : public ViewServices {
public:
    // Explicit, so an ApplicationServices object is not silently converted where a ViewServices is
    // expected.
    explicit AppViewServices(const ApplicationServices& services);

    std::shared_ptr<UserDefaultsStore> defaults() const override;
    ContinuousClock& clock() const override;
    PermissionsManager& permissions() const override;
    NotificationManager& notifications() const override;
    NotificationCenter& notificationCenter() const override;
    std::shared_ptr<FileOperations> fileOperations() const override;
    LoginItemManager& loginItems() const override;
    RunningNotesStore& runningNotes() const override;
    TranscriptionHistoryManager& transcriptionHistory() const override;
    std::shared_ptr<RetainedRecordingStore> retainedRecordings() const override;
    MeetingCaptureStore& meetingStore() const override;
    ModeManager& modes() const override;
    ModeSaveScheduler& modeSaves() const override;
    ModeShortcutStore& modeShortcuts() const override;
    WorkflowShortcutStore& workflowShortcuts() const override;
    WorkspaceShortcutStore& workspaceShortcuts() const override;
    HistoryShortcutStore& historyShortcuts() const override;
    InterfaceShortcutStore& interfaceShortcuts() const override;
    DiagnosticsStore& diagnostics() const override;
    AccountManager& account() const override;
    APIKeyManager& apiKeys() const override;
    AIEnhancementProviderHealth& providerHealth() const override;
    ProviderHTTPTransport& providerTransport() const override;
    OllamaModelManager& ollamaModels() const override;
    WhisperModelManager& whisperModels() const override;
    ParakeetModelManager& parakeetModels() const override;
    AutoVocabularyLearner& vocabularyLearner() const override;
    QList<RunningApplication> runningApplications() const override;

private:
    // Not owned. It must stay valid for as long as an accessor may be called, and being a
    // reference it cannot be pointed at another object later.
    const ApplicationServices& services_;
};

} // namespace velmora
