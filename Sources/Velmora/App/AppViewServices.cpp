/*
 * Passes each request for a service straight on to the ApplicationServices object given at
 * construction. Nothing is built, cached or checked here, so every call asks that object again and
 * the views work with whatever instance it hands out. Most accessors return a plain reference,
 * which the view may use but does not own, while three return a shared pointer. The list of
 * running applications is the one answer that does not come from ApplicationServices.
 */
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
#include "VelmoraCore/Platform/X11/X11RunningApplications.h"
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

// Only the reference is kept and no service is asked for yet, so the constructor does not depend
// on which services are already built. The ApplicationServices object must outlive this one, since
// every forwarding accessor goes through it.
AppViewServices::AppViewServices(const ApplicationServices& services) : services_(services) {}

// Returned by shared pointer, as are the file operations and the retained recordings, so a caller
// can hold on to it for longer than this object lives.
std::shared_ptr<UserDefaultsStore> AppViewServices::defaults() const {
    return services_.defaults();
}

// The const here covers only this object. The reference handed out is mutable, so a view can
// change the state of a service through it.
ContinuousClock& AppViewServices::clock() const {
    return services_.clock();
}

PermissionsManager& AppViewServices::permissions() const {
    return services_.permissions();
}

NotificationManager& AppViewServices::notifications() const {
    return services_.notifications();
}

NotificationCenter& AppViewServices::notificationCenter() const {
    return services_.notificationCenter();
}

std::shared_ptr<FileOperations> AppViewServices::fileOperations() const {
    return services_.fileOperations();
}

LoginItemManager& AppViewServices::loginItems() const {
    return services_.loginItems();
}

RunningNotesStore& AppViewServices::runningNotes() const {
    return services_.runningNotes();
}

TranscriptionHistoryManager& AppViewServices::transcriptionHistory() const {
    return services_.transcriptionHistory();
}

std::shared_ptr<RetainedRecordingStore> AppViewServices::retainedRecordings() const {
    return services_.retainedRecordings();
}

MeetingCaptureStore& AppViewServices::meetingStore() const {
    return services_.meetingStore();
}

ModeManager& AppViewServices::modes() const {
    return services_.modeManager();
}

ModeSaveScheduler& AppViewServices::modeSaves() const {
    return services_.modeSaves();
}

ModeShortcutStore& AppViewServices::modeShortcuts() const {
    return services_.modeShortcuts();
}

WorkflowShortcutStore& AppViewServices::workflowShortcuts() const {
    return services_.workflowShortcuts();
}

WorkspaceShortcutStore& AppViewServices::workspaceShortcuts() const {
    return services_.workspaceShortcuts();
}

HistoryShortcutStore& AppViewServices::historyShortcuts() const {
    return services_.historyShortcuts();
}

InterfaceShortcutStore& AppViewServices::interfaceShortcuts() const {
    return services_.interfaceShortcuts();
}

DiagnosticsStore& AppViewServices::diagnostics() const {
    return services_.diagnostics();
}

AccountManager& AppViewServices::account() const {
    return services_.accountManager();
}

APIKeyManager& AppViewServices::apiKeys() const {
    return services_.apiKeys();
}

AIEnhancementProviderHealth& AppViewServices::providerHealth() const {
    return services_.providerHealth();
}

ProviderHTTPTransport& AppViewServices::providerTransport() const {
    return services_.providerTransport();
}

OllamaModelManager& AppViewServices::ollamaModels() const {
    return services_.ollamaModels();
}

// The source accessor is called just modelManager(), but its type is the Whisper manager. Parakeet
// and Ollama models have accessors of their own, so take care not to route those through this one.
WhisperModelManager& AppViewServices::whisperModels() const {
    return services_.modelManager();
}

ParakeetModelManager& AppViewServices::parakeetModels() const {
    return services_.parakeetModels();
}

AutoVocabularyLearner& AppViewServices::vocabularyLearner() const {
    return services_.vocabularyLearner();
}

// Calls X11RunningApplications directly at each request and leaves services_ out of it. The list
// comes back by value, so the caller owns a snapshot that does not follow applications starting or
// quitting later, and has to ask again for a newer one.
QList<RunningApplication> AppViewServices::runningApplications() const {
    return X11RunningApplications::read();
}

} // namespace velmora
