/*
 * Gives views under test the process-wide managers. SharedViewServices answers the requests of the
 * ViewServices interface with shared or standard instances, and sharedWorkspaceServices bundles
 * such instances with one views object and the standard desktop. The adapter has no state of its
 * own, so what a view changes through it stays in the shared managers and is seen by whatever uses
 * them later in the same process.
 */
#pragma once

#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Environment/WorkspaceServices.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/ModeShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/LoginItemManager.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"

namespace velmora::test {

// The views' services over the shared managers, for tests that build a
// view the way the program does without building the program.
class SharedViewServices final : public ViewServices {
public:
    // Hands out shared ownership, as retainedRecordings does, so a caller may hold on to the
    // store. The other accessors return plain references, which leave ownership with the shared
    // instance.
    std::shared_ptr<UserDefaultsStore> defaults() const override {
        return UserDefaultsStore::standard();
    }
    // Time comes from the shared clock. A test that has to step through an animation by hand needs
    // services with a clock of its own.
    ContinuousClock& clock() const override { return ContinuousClock::shared(); }
    // The accessors are const although the managers they return can be changed: const covers this
    // adapter, which has no members, and not the objects behind the references.
    PermissionsManager& permissions() const override { return PermissionsManager::shared(); }
    NotificationManager& notifications() const override { return NotificationManager::shared(); }
    LoginItemManager& loginItems() const override { return LoginItemManager::shared(); }
    RunningNotesStore& runningNotes() const override { return RunningNotesStore::shared(); }
    TranscriptionHistoryManager& transcriptionHistory() const override {
        return TranscriptionHistoryManager::shared();
    }
    std::shared_ptr<RetainedRecordingStore> retainedRecordings() const override {
        return RetainedRecordingStore::shared();
    }
    MeetingCaptureStore& meetingStore() const override { return MeetingCaptureStore::shared(); }
    ModeManager& modes() const override { return ModeManager::shared(); }
    ModeSaveScheduler& modeSaves() const override { return ModeSaveScheduler::shared(); }
    ModeShortcutStore& modeShortcuts() const override { return ModeShortcutStore::shared(); }
    WorkflowShortcutStore& workflowShortcuts() const override {
        return WorkflowShortcutStore::shared();
    }
    WorkspaceShortcutStore& workspaceShortcuts() const override {
        return WorkspaceShortcutStore::shared();
    }
    HistoryShortcutStore& historyShortcuts() const override {
        return HistoryShortcutStore::shared();
    }
    InterfaceShortcutStore& interfaceShortcuts() const override {
        return InterfaceShortcutStore::shared();
    }
    DiagnosticsStore& diagnostics() const override { return DiagnosticsStore::shared(); }
    AccountManager& account() const override { return AccountManager::shared(); }
    APIKeyManager& apiKeys() const override { return APIKeyManager::shared(); }
    ProviderHTTPTransport& providerTransport() const override {
        return ProviderHTTPTransport::shared();
    }
    OllamaModelManager& ollamaModels() const override { return OllamaModelManager::shared(); }
    WhisperModelManager& whisperModels() const override { return WhisperModelManager::shared(); }
    ParakeetModelManager& parakeetModels() const override { return ParakeetModelManager::shared(); }
    // The shared learner brings its own settings. A test that depends on a certain number of
    // sightings should create a learner and pass that to the section instead.
    AutoVocabularyLearner& vocabularyLearner() const override {
        return AutoVocabularyLearner::shared();
    }
};

// The workspaces' services over the shared managers and this session's
// desktop.
inline WorkspaceServices sharedWorkspaceServices() {
    // Static so that the object outlives the call and a reference to it in the returned struct
    // stays valid. It is created on the first call, and because the function is inline, the files
    // that include this header share the one object.
    static const SharedViewServices views;
    // Designated initializers have to follow the order in which WorkspaceServices declares its
    // members, so a new entry must go in at the matching place. Permissions and the three shortcut
    // stores can also be reached through views; both ways lead to the same shared instances, so a
    // workspace and the views inside it work on the same state.
    return WorkspaceServices{
        .meetingCapture = MeetingLiveCaptureSession::shared(),
        .permissions = PermissionsManager::shared(),
        .historyShortcuts = HistoryShortcutStore::shared(),
        .interfaceShortcuts = InterfaceShortcutStore::shared(),
        .workflowShortcuts = WorkflowShortcutStore::shared(),
        .views = views,
        .desktop = DesktopEnvironment::standard(),
    };
}

} // namespace velmora::test
