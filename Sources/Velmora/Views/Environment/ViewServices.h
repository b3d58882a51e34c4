#pragma once

#include "VelmoraCore/Contracts/Apps/RunningApplication.h"
#include "VelmoraCore/Support/GivenService.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AIEnhancementProviderHealth;
class APIKeyManager;
class AccountManager;
class AutoVocabularyLearner;
class ContinuousClock;
class DiagnosticsStore;
class FileOperations;
class HistoryShortcutStore;
class InterfaceShortcutStore;
class LoginItemManager;
class MeetingCaptureStore;
class ModeManager;
class ModeSaveScheduler;
class ModeShortcutStore;
class NotificationCenter;
class NotificationManager;
class OllamaModelManager;
class ParakeetModelManager;
class PermissionsManager;
class ProviderHTTPTransport;
class RetainedRecordingStore;
class RunningNotesStore;
class TranscriptionHistoryManager;
class UserDefaultsStore;
class WhisperModelManager;
class WorkflowShortcutStore;
class WorkspaceShortcutStore;

// The services views are built over, as the program's composition root
// hands them down. Each is asked for when a view is built, so a service no
// view has needed yet is not made early. Tests implement it over their own
// instances.
class ViewServices {
public:
    virtual ~ViewServices() = default;

    // The application's settings.
    virtual std::shared_ptr<UserDefaultsStore> defaults() const = 0;
    virtual ContinuousClock& clock() const = 0;
    virtual PermissionsManager& permissions() const = 0;
    virtual NotificationManager& notifications() const = 0;
    // The in-process notice board the audio capture posts hardware changes to.
    virtual NotificationCenter& notificationCenter() const = 0;
    // The file system as the data pages trim, back up and check it.
    virtual std::shared_ptr<FileOperations> fileOperations() const = 0;
    virtual LoginItemManager& loginItems() const = 0;
    virtual RunningNotesStore& runningNotes() const = 0;
    virtual TranscriptionHistoryManager& transcriptionHistory() const = 0;
    virtual std::shared_ptr<RetainedRecordingStore> retainedRecordings() const = 0;
    virtual MeetingCaptureStore& meetingStore() const = 0;
    virtual ModeManager& modes() const = 0;
    virtual ModeSaveScheduler& modeSaves() const = 0;
    virtual ModeShortcutStore& modeShortcuts() const = 0;
    virtual WorkflowShortcutStore& workflowShortcuts() const = 0;
    virtual WorkspaceShortcutStore& workspaceShortcuts() const = 0;
    virtual HistoryShortcutStore& historyShortcuts() const = 0;
    virtual InterfaceShortcutStore& interfaceShortcuts() const = 0;
    virtual DiagnosticsStore& diagnostics() const = 0;
    virtual AccountManager& account() const = 0;
    virtual APIKeyManager& apiKeys() const = 0;
    virtual AIEnhancementProviderHealth& providerHealth() const = 0;
    virtual ProviderHTTPTransport& providerTransport() const = 0;
    virtual OllamaModelManager& ollamaModels() const = 0;
    virtual WhisperModelManager& whisperModels() const = 0;
    virtual ParakeetModelManager& parakeetModels() const = 0;
    virtual AutoVocabularyLearner& vocabularyLearner() const = 0;
    // The applications running with windows on the desktop now.
    virtual QList<RunningApplication> runningApplications() const = 0;
};

// The service a view was handed; fails loudly when the one who built the
// view left it out.
template <typename Service>
Service& requiredService(Service* service, const char* name) {
    return givenService(service, "The view", name);
}

// The setting a view was handed; fails loudly when it was left out.
template <typename Setting>
const Setting& requiredSetting(const std::optional<Setting>& setting, const char* name) {
    if (!setting) {
        throwMissingService("The view", name);
    }
    return *setting;
}

// The action a view was handed; fails loudly when it was left out.
template <typename Signature>
std::function<Signature> requiredAction(std::function<Signature> action, const char* name) {
    return givenHandle(std::move(action), "The view", name);
}

template <typename Service>
std::shared_ptr<Service> requiredService(std::shared_ptr<Service> service, const char* name) {
    return givenHandle(std::move(service), "The view", name);
}

} // namespace velmora
