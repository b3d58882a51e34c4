#include "AppViewServices.h"

#include "ApplicationServices.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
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

namespace velmora {

AppViewServices::AppViewServices(const ApplicationServices& services) : services_(services) {}

std::shared_ptr<UserDefaultsStore> AppViewServices::defaults() const {
    return services_.defaults();
}

ContinuousClock& AppViewServices::clock() const {
    return services_.clock();
}

PermissionsManager& AppViewServices::permissions() const {
    return services_.permissions();
}

NotificationManager& AppViewServices::notifications() const {
    return services_.notifications();
}

LoginItemManager& AppViewServices::loginItems() const {
    return LoginItemManager::shared();
}

RunningNotesStore& AppViewServices::runningNotes() const {
    return RunningNotesStore::shared();
}

TranscriptionHistoryManager& AppViewServices::transcriptionHistory() const {
    return TranscriptionHistoryManager::shared();
}

std::shared_ptr<RetainedRecordingStore> AppViewServices::retainedRecordings() const {
    return RetainedRecordingStore::shared();
}

MeetingCaptureStore& AppViewServices::meetingStore() const {
    return MeetingCaptureStore::shared();
}

ModeManager& AppViewServices::modes() const {
    return services_.modeManager();
}

ModeSaveScheduler& AppViewServices::modeSaves() const {
    return ModeSaveScheduler::shared();
}

ModeShortcutStore& AppViewServices::modeShortcuts() const {
    return ModeShortcutStore::shared();
}

WorkflowShortcutStore& AppViewServices::workflowShortcuts() const {
    return WorkflowShortcutStore::shared();
}

WorkspaceShortcutStore& AppViewServices::workspaceShortcuts() const {
    return services_.workspaceShortcuts();
}

HistoryShortcutStore& AppViewServices::historyShortcuts() const {
    return HistoryShortcutStore::shared();
}

InterfaceShortcutStore& AppViewServices::interfaceShortcuts() const {
    return services_.interfaceShortcuts();
}

DiagnosticsStore& AppViewServices::diagnostics() const {
    return DiagnosticsStore::shared();
}

AccountManager& AppViewServices::account() const {
    return services_.accountManager();
}

APIKeyManager& AppViewServices::apiKeys() const {
    return APIKeyManager::shared();
}

ProviderHTTPTransport& AppViewServices::providerTransport() const {
    return ProviderHTTPTransport::shared();
}

OllamaModelManager& AppViewServices::ollamaModels() const {
    return OllamaModelManager::shared();
}

WhisperModelManager& AppViewServices::whisperModels() const {
    return services_.modelManager();
}

ParakeetModelManager& AppViewServices::parakeetModels() const {
    return ParakeetModelManager::shared();
}

AutoVocabularyLearner& AppViewServices::vocabularyLearner() const {
    return AutoVocabularyLearner::shared();
}

} // namespace velmora
