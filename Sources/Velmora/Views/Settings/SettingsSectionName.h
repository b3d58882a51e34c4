/*
 * String keys shared by the code that plans settings pages and the registry that builds their
 * sections. A page plan lists these constants, and the registry looks each one up by exact text,
 * so a factory has to be registered under the same string or the slot falls back to a placeholder.
 * The placeholder also shows the string as its title, which makes a changed value visible on
 * screen. Two of the names get extra treatment when a page creates its sections, by comparison
 * with the constants here.
 */
#pragma once

#include <QString>

// The names under which the settings pages ask the section registry for
// their sections: each is the name of the view type that fills the slot.
namespace velmora::SettingsSectionName {

// Placed directly by the diagnostics page, which has no cluster plan; its section receives the
// page's whole group list.
inline const QString readinessDiagnostics = QStringLiteral("ReadinessDiagnosticsView");
inline const QString generalStartup = QStringLiteral("GeneralStartupSection");
inline const QString generalTextOutput = QStringLiteral("GeneralTextOutputSection");
inline const QString generalBehavior = QStringLiteral("GeneralBehaviorSection");
inline const QString generalAudioPrivacy = QStringLiteral("GeneralAudioPrivacySection");
inline const QString audioSourcesWorkspace = QStringLiteral("AudioSourcesWorkspaceView");
// The head of the Dictation page, which the page builds itself.
inline const QString modelsSettings = QStringLiteral("ModelsSettingsView");
// One letter shorter than modelsSettings and a separate key: the page builds only the longer name
// itself, so this one resolves through the registry.
inline const QString modelSettings = QStringLiteral("ModelSettingsView");
inline const QString transcriptionEngine = QStringLiteral("TranscriptionEngineSection");
inline const QString transcriptionLanguage = QStringLiteral("TranscriptionLanguageSection");
inline const QString transcriptionTranslation = QStringLiteral("TranscriptionTranslationSection");
inline const QString transcriptionOutputFormat = QStringLiteral("TranscriptionOutputFormatSection");
inline const QString transcriptionTextProcessing =
    QStringLiteral("TranscriptionTextProcessingSection");
inline const QString transcriptionRecordingLimits =
    QStringLiteral("TranscriptionRecordingLimitsSection");
inline const QString transcriptionExperimental = QStringLiteral("TranscriptionExperimentalSection");
inline const QString vocabularySettings = QStringLiteral("VocabularySettingsSection");
// The page gives this section a minimum height, but only while a factory is registered for the
// name.
inline const QString modeEditor = QStringLiteral("ModeEditorView");
inline const QString perAppModeSettings = QStringLiteral("PerAppModeSettingsView");
inline const QString aiSettings = QStringLiteral("AISettingsView");
inline const QString shortcutsSettings = QStringLiteral("ShortcutsSettingsView");
inline const QString advancedEngineSettings = QStringLiteral("AdvancedEngineSettingsSection");
inline const QString advancedBatchRuntimeSettings =
    QStringLiteral("AdvancedBatchRuntimeSettingsSection");
inline const QString advancedDataSettings = QStringLiteral("AdvancedDataSettingsSection");
inline const QString permissionsSettings = QStringLiteral("PermissionsSettingsView");
inline const QString aboutSettings = QStringLiteral("AboutSettingsView");

} // namespace velmora::SettingsSectionName
