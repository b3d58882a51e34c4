#include "SettingsSectionCatalog.h"

#include "SettingsSectionName.h"
#include "Velmora/Views/AudioSources/AudioSourcesWorkspaceView.h"
#include "Velmora/Views/Settings/Advanced/AdvancedBatchRuntimeSettingsSection.h"
#include "Velmora/Views/Settings/Advanced/AdvancedDataSettingsSection.h"
#include "Velmora/Views/Settings/Advanced/AdvancedEngineSettingsSection.h"
#include "Velmora/Views/Settings/General/GeneralAudioPrivacySection.h"
#include "Velmora/Views/Settings/General/GeneralBehaviorSection.h"
#include "Velmora/Views/Settings/General/GeneralStartupSection.h"
#include "Velmora/Views/Settings/General/GeneralTextOutputSection.h"
#include "Velmora/Views/Settings/Modes/ModeEditorView.h"
#include "Velmora/Views/Settings/Modes/PerAppModeSettingsView.h"
#include "Velmora/Views/Settings/Providers/AISettingsView.h"
#include "Velmora/Views/Settings/Setup/AboutSettingsView.h"
#include "Velmora/Views/Settings/Setup/PermissionsSettingsView.h"
#include "Velmora/Views/Settings/Setup/ReadinessDiagnosticsView.h"
#include "Velmora/Views/Settings/Shortcuts/ShortcutsSettingsView.h"
#include "Velmora/Views/Settings/Speech/ModelSettingsView.h"
#include "Velmora/Views/Settings/Speech/TranscriptionEngineSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionExperimentalSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionLanguageSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionOutputFormatSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionRecordingLimitsSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionTextProcessingSection.h"
#include "Velmora/Views/Settings/Speech/TranscriptionTranslationSection.h"
#include "Velmora/Views/Settings/Speech/VocabularySettingsSection.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

namespace velmora::SettingsSectionCatalog {

namespace {

// The dictation and engine sections, over the application's own settings.
template <typename Section>
std::unique_ptr<QWidget> makeSpeechSection(const SettingsSectionContext&) {
    return std::make_unique<Section>();
}

} // namespace

SettingsSectionRegistry makeStandard() {
    namespace name = SettingsSectionName;
    SettingsSectionRegistry registry;
    // One line per section: its name and how it is made.
    registry.add(name::generalStartup, [](const SettingsSectionContext& context) {
        GeneralStartupSection::Environment environment;
        environment.taskbarEntry = context.page.taskbarEntry;
        return std::make_unique<GeneralStartupSection>(context.page.onStartOnboarding,
                                                       std::move(environment));
    });
    registry.add(name::generalTextOutput, [](const SettingsSectionContext& context) {
        GeneralTextOutputSection::Environment environment;
        environment.desktop = context.page.desktop.actions;
        return std::make_unique<GeneralTextOutputSection>(std::move(environment));
    });
    registry.add(name::generalBehavior, [](const SettingsSectionContext&) {
        return std::make_unique<GeneralBehaviorSection>();
    });
    registry.add(name::generalAudioPrivacy, [](const SettingsSectionContext&) {
        return std::make_unique<GeneralAudioPrivacySection>();
    });
    registry.add(name::audioSourcesWorkspace, [](const SettingsSectionContext& context) {
        return std::make_unique<AudioSourcesWorkspaceView>(
            AppPreferences(UserDefaultsStore::standard()),
            AudioSourcesWorkspaceView::Environment::standard(context.page.desktop), nullptr,
            AudioSourcesWorkspaceView::Placement::setupPage);
    });
    registry.add(name::modeEditor,
                 [](const SettingsSectionContext&) { return std::make_unique<ModeEditorView>(); });
    registry.add(name::perAppModeSettings, [](const SettingsSectionContext&) {
        return std::make_unique<PerAppModeSettingsView>();
    });
    registry.add(name::aiSettings,
                 [](const SettingsSectionContext&) { return std::make_unique<AISettingsView>(); });
    registry.add(name::shortcutsSettings, [](const SettingsSectionContext& context) {
        ShortcutsSettingsView::Environment environment;
        if (context.page.desktop.shortcutCaptureMonitors) {
            environment.monitorOperations = context.page.desktop.shortcutCaptureMonitors();
        }
        environment.hotkeyRoad = context.page.desktop.hotkeyRoad;
        return std::make_unique<ShortcutsSettingsView>(std::move(environment));
    });
    registry.add(name::readinessDiagnostics, [](const SettingsSectionContext& context) {
        return context.page.appState == nullptr
                   ? nullptr
                   : std::make_unique<ReadinessDiagnosticsView>(
                         ReadinessDiagnosticsView::Environment{
                             .appState = *context.page.appState,
                             .modelManager = context.page.whisperModelManager(),
                             .groups = context.groups,
                             .hotkeyRoad = context.page.desktop.hotkeyRoad,
                         });
    });
    registry.add(name::permissionsSettings, [](const SettingsSectionContext& context) {
        return std::make_unique<PermissionsSettingsView>(PermissionsSettingsView::Environment{
            .channel = context.page.channel,
            .desktop = context.page.desktop.actions,
            .pasteIntoOtherApps = context.page.desktop.pasteIntoOtherApps,
            .allowAskingToTypeAgain = context.page.desktop.allowAskingToTypeAgain});
    });
    registry.add(name::aboutSettings, [](const SettingsSectionContext& context) {
        return std::make_unique<AboutSettingsView>(AboutSettingsView::Environment{
            .openURL = [desktop = context.page.desktop.actions](
                           const QUrl& url) { desktop->openInBrowser(url); },
            .channel = context.page.channel,
        });
    });
    registry.add(name::transcriptionLanguage, makeSpeechSection<TranscriptionLanguageSection>);
    registry.add(name::transcriptionTranslation,
                 makeSpeechSection<TranscriptionTranslationSection>);
    registry.add(name::transcriptionOutputFormat,
                 makeSpeechSection<TranscriptionOutputFormatSection>);
    registry.add(name::transcriptionTextProcessing,
                 makeSpeechSection<TranscriptionTextProcessingSection>);
    registry.add(name::transcriptionRecordingLimits,
                 makeSpeechSection<TranscriptionRecordingLimitsSection>);
    registry.add(name::transcriptionExperimental,
                 makeSpeechSection<TranscriptionExperimentalSection>);
    registry.add(name::vocabularySettings, makeSpeechSection<VocabularySettingsSection>);
    registry.add(name::advancedEngineSettings, makeSpeechSection<AdvancedEngineSettingsSection>);
    registry.add(name::transcriptionEngine, [](const SettingsSectionContext& context) {
        return context.page.appState == nullptr
                   ? nullptr
                   : std::make_unique<TranscriptionEngineSection>(
                         *context.page.appState, context.page.whisperModelManager(),
                         ParakeetModelManager::shared());
    });
    registry.add(name::modelSettings, [](const SettingsSectionContext& context) {
        return std::make_unique<ModelSettingsView>(
            context.page.whisperModelManager(),
            ModelSettingsView::Environment{.machine = context.page.recommendationMachine()});
    });
    registry.add(name::advancedBatchRuntimeSettings, [](const SettingsSectionContext&) {
        return std::make_unique<AdvancedBatchRuntimeSettingsSection>();
    });
    registry.add(name::advancedDataSettings, [](const SettingsSectionContext& context) {
        AdvancedDataSettingsSection::Environment environment;
        environment.desktop = context.page.desktop.actions;
        return std::make_unique<AdvancedDataSettingsSection>(std::move(environment));
    });
    return registry;
}

const SettingsSectionRegistry& standard() {
    static const SettingsSectionRegistry registry = makeStandard();
    return registry;
}

} // namespace velmora::SettingsSectionCatalog
