/*
 * Registers, under each section's name, a function that builds the section's widget from the
 * page's context. Filling the registry builds no widget: a factory reads the page's services,
 * desktop and application state only when it is called, and it keeps nothing from makeStandard, so
 * one registry can serve several pages. Much of what the sections get is borrowed by address from
 * the services, which must therefore outlive the widgets. standard() shares a single registry,
 * while makeStandard() makes a new one.
 */
#include "SettingsSectionCatalog.h"

#include "SettingsSectionName.h"
#include "Velmora/Views/AudioSources/AudioSourcesWorkspaceView.h"
#include "Velmora/Views/Environment/ViewServices.h"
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
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"
#include "VelmoraCore/System/Apps/RunningAppCatalog.h"

namespace velmora::SettingsSectionCatalog {

namespace {

// What the dictation and engine sections work with: the application's
// settings and clock.
SpeechSectionEnvironment speechEnvironment(const SettingsSectionContext& context) {
    // Reaches the page only through viewServices(), so a section built from this alone needs the
    // services but neither an application state nor a desktop.
    SpeechSectionEnvironment environment;
    environment.defaults = context.page.viewServices().defaults();
    environment.clock = &context.page.viewServices().clock();
    return environment;
}

// Turns a section type into a plain function that can be registered as it is. The type must be
// constructible from a SpeechSectionEnvironment alone; a section that takes more needs a lambda of
// its own. Returning the QWidget base gives all instances the same signature.
template <typename Section>
std::unique_ptr<QWidget> makeSpeechSection(const SettingsSectionContext& context) {
    return std::make_unique<Section>(speechEnvironment(context));
}

} // namespace

// Returns the registry by value, so a caller can add to its own copy without changing the one that
// standard() shares.
SettingsSectionRegistry makeStandard() {
    namespace name = SettingsSectionName;
    SettingsSectionRegistry registry;
    // One line per section: its name and how it is made.
    registry.add(name::generalStartup, [](const SettingsSectionContext& context) {
        // Only a reference to the page's services. The addresses taken from it below point at
        // objects the section does not own, so they must stay alive as long as the widget does.
        const ViewServices& services = context.page.viewServices();
        GeneralStartupSection::Environment environment;
        environment.defaults = services.defaults();
        environment.loginItems = &services.loginItems();
        environment.clock = &services.clock();
        // Comes with the page, not with the services; a page that sets none hands on a default
        // TaskbarEntryState.
        environment.taskbarEntry = context.page.taskbarEntry;
        // The onboarding action is passed apart from the environment. It defaults to a lambda that
        // does nothing, so a page that sets no action still hands over something callable.
        return std::make_unique<GeneralStartupSection>(context.page.onStartOnboarding,
                                                       std::move(environment));
    });
    registry.add(name::generalTextOutput, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        GeneralTextOutputSection::Environment environment;
        environment.defaults = services.defaults();
        environment.permissions = &services.permissions();
        environment.runningNotes = &services.runningNotes();
        environment.clock = &services.clock();
        // Only the desktop's actions are passed on, but the page must still carry a desktop for
        // them to be read from.
        environment.desktop = context.page.desktopEnvironment().actions;
        return std::make_unique<GeneralTextOutputSection>(std::move(environment));
    });
    registry.add(name::generalBehavior, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        GeneralBehaviorSection::Environment environment;
        environment.defaults = services.defaults();
        environment.notifications = &services.notifications();
        environment.clock = &services.clock();
        return std::make_unique<GeneralBehaviorSection>(std::move(environment));
    });
    registry.add(name::generalAudioPrivacy, [](const SettingsSectionContext& context) {
        GeneralAudioPrivacySection::Environment environment;
        environment.defaults = context.page.viewServices().defaults();
        environment.clock = &context.page.viewServices().clock();
        // The one value here that comes from the desktop; the defaults and the clock come from the
        // services. The page must therefore have both.
        environment.audioDevices = context.page.desktopEnvironment().audioDevices;
        return std::make_unique<GeneralAudioPrivacySection>(std::move(environment));
    });
    registry.add(name::audioSourcesWorkspace, [](const SettingsSectionContext& context) {
        // Wraps the defaults the other sections use in an AppPreferences of its own. The view's
        // environment is put together from the desktop and three of the services, so this section
        // needs both as well.
        return std::make_unique<AudioSourcesWorkspaceView>(
            AppPreferences(context.page.viewServices().defaults()),
            AudioSourcesWorkspaceView::Environment::standard(
                context.page.desktopEnvironment(), context.page.viewServices().permissions(),
                context.page.viewServices().clock(),
                context.page.viewServices().notificationCenter()),
            nullptr, AudioSourcesWorkspaceView::Placement::setupPage);
    });
    registry.add(name::modeEditor, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        return std::make_unique<ModeEditorView>(services.modes(), services.modeSaves(),
                                                AppDistributionTarget::channel, services.clock());
    });
    registry.add(name::perAppModeSettings, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        // The running applications are passed as a function, not as a list, so the view can ask
        // for them after it is built. The lambda holds a pointer to the services and not the
        // factory's local reference, and it stays valid for as long as the services live.
        return std::make_unique<PerAppModeSettingsView>(
            services.modes(), services.defaults(),
            [services = &services] {
                // Loads on each call, so applications started or closed since the last call can be
                // taken into account.
                return RunningAppCatalog::load(services->runningApplications());
            },
            services.clock());
    });
    registry.add(name::aiSettings, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        // The values are given by position, so their order must follow what Services declares. The
        // connection test is made for this view alone, over the shared transport and defaults and
        // a default set of provider endpoints.
        return std::make_unique<AISettingsView>(AISettingsView::Services{
            services.apiKeys(), services.defaults(),
            ProviderConnectionTest(services.providerTransport(), ProviderEndpoints{},
                                   services.defaults()),
            services.ollamaModels(), services.clock()});
    });
    registry.add(name::shortcutsSettings, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        ShortcutsSettingsView::Environment environment;
        environment.defaults = services.defaults();
        environment.modeManager = &services.modes();
        environment.modeShortcuts = &services.modeShortcuts();
        environment.workflowShortcuts = &services.workflowShortcuts();
        environment.workspaceShortcuts = &services.workspaceShortcuts();
        environment.historyShortcuts = &services.historyShortcuts();
        environment.interfaceShortcuts = &services.interfaceShortcuts();
        environment.clock = &services.clock();
        // The desktop may come without a source of capture monitors. Calling an empty
        // std::function would throw, so it is tested first, and without one monitorOperations
        // keeps its default. With one, the call is made anew for each view built.
        if (context.page.desktopEnvironment().shortcutCaptureMonitors) {
            environment.monitorOperations =
                context.page.desktopEnvironment().shortcutCaptureMonitors();
        }
        // The readiness section below is given the same desktop field, so both work from one
        // source.
        environment.hotkeyRoad = context.page.desktopEnvironment().hotkeyRoad;
        return std::make_unique<ShortcutsSettingsView>(std::move(environment));
    });
    registry.add(name::readinessDiagnostics, [](const SettingsSectionContext& context) {
        // The environment below takes the application state by dereferencing it, so without one
        // there is nothing to build over. The factory then returns null, which whoever asks for
        // this section has to expect.
        if (context.page.appState == nullptr) {
            // An empty pointer of the view's own type and not a bare nullptr: both returns must
            // have the same type for the lambda's return type to be deduced.
            return std::unique_ptr<ReadinessDiagnosticsView>();
        }
        const ViewServices& services = context.page.viewServices();
        // Designated initialisers must stand in the order in which Environment declares its
        // members, so a new field has to go in at its declared place. The model manager is the
        // page's own if it has one, otherwise the services'. The groups come from the section
        // context and are not asked for again through groupsFor().
        return std::make_unique<ReadinessDiagnosticsView>(ReadinessDiagnosticsView::Environment{
            .appState = *context.page.appState,
            .modelManager = context.page.whisperModelManager(),
            .groups = context.groups,
            .permissions = &services.permissions(),
            .modeManager = &services.modes(),
            .history = &services.transcriptionHistory(),
            .defaults = services.defaults(),
            .apiKeys = &services.apiKeys(),
            .providerHealth = &services.providerHealth(),
            .runningNotes = &services.runningNotes(),
            .fileOperations = services.fileOperations(),
            .clock = &services.clock(),
            .hotkeyRoad = context.page.desktopEnvironment().hotkeyRoad,
            .pasteIntoOtherApps = context.page.desktopEnvironment().pasteIntoOtherApps,
            .allowAskingToTypeAgain = context.page.desktopEnvironment().allowAskingToTypeAgain,
        });
    });
    registry.add(name::permissionsSettings, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        // The channel is the page's, so a page set to another channel changes what this view is
        // given. The two fields about typing into other applications are the same ones the
        // readiness section gets.
        return std::make_unique<PermissionsSettingsView>(PermissionsSettingsView::Environment{
            .permissions = &services.permissions(),
            .channel = context.page.channel,
            .desktop = context.page.desktopEnvironment().actions,
            .clock = &services.clock(),
            .pasteIntoOtherApps = context.page.desktopEnvironment().pasteIntoOtherApps,
            .allowAskingToTypeAgain = context.page.desktopEnvironment().allowAskingToTypeAgain});
    });
    registry.add(name::aboutSettings, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        // The openURL lambda keeps its own copy of the desktop's actions. It runs when a link is
        // opened, long after the factory has returned, so it must not refer to context. The
        // actions must be set by then, as they are used without a test.
        return std::make_unique<AboutSettingsView>(AboutSettingsView::Environment{
            .defaults = services.defaults(),
            .diagnostics = &services.diagnostics(),
            .accountManager = &services.account(),
            .openURL = [desktop = context.page.desktopEnvironment().actions](
                           const QUrl& url) { desktop->openInBrowser(url); },
            .channel = context.page.channel,
            .clock = &services.clock(),
        });
    });
    // These sections need only the speech environment, so the template instance itself is the
    // factory. Another section of that kind takes one more such line.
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
    registry.add(name::vocabularySettings, [](const SettingsSectionContext& context) {
        // Takes the vocabulary learner as a second argument, which makeSpeechSection cannot pass
        // on, hence the lambda. The learner is borrowed from the services.
        return std::make_unique<VocabularySettingsSection>(
            speechEnvironment(context), &context.page.viewServices().vocabularyLearner());
    });
    registry.add(name::advancedEngineSettings, makeSpeechSection<AdvancedEngineSettingsSection>);
    registry.add(name::transcriptionEngine, [](const SettingsSectionContext& context) {
        // Gives null without an application state, as the readiness section does. A bare nullptr
        // will do here, because the conditional expression converts it to the type of its other
        // branch.
        return context.page.appState == nullptr
                   ? nullptr
                   : std::make_unique<TranscriptionEngineSection>(
                         *context.page.appState, context.page.whisperModelManager(),
                         context.page.viewServices().parakeetModels(),
                         TranscriptionEngineSection::Environment{
                             .clock = &context.page.viewServices().clock()});
    });
    registry.add(name::modelSettings, [](const SettingsSectionContext& context) {
        // Needs no application state. The machine is settled when the view is built: the page's
        // profile if it has one, otherwise that of the computer the program runs on. The clock
        // comes from the services even when the page brings its own model manager.
        return std::make_unique<ModelSettingsView>(
            context.page.whisperModelManager(),
            ModelSettingsView::Environment{.machine = context.page.recommendationMachine(),
                                           .clock = &context.page.viewServices().clock()});
    });
    registry.add(name::advancedBatchRuntimeSettings, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        // The transcriber goes into a shared_ptr and so lives until its last holder lets go,
        // whereas the clock is only borrowed from the services.
        AdvancedBatchRuntimeSettingsSection::Environment environment;
        // The program's own runtime, made afresh for every section.
        environment.batchTranscriber = std::shared_ptr(
            FasterWhisperBatchTranscriber::makeForThisProcess(services.fileOperations()));
        environment.clock = &services.clock();
        return std::make_unique<AdvancedBatchRuntimeSettingsSection>(std::move(environment));
    });
    registry.add(name::advancedDataSettings, [](const SettingsSectionContext& context) {
        const ViewServices& services = context.page.viewServices();
        AdvancedDataSettingsSection::Environment environment;
        // The history and the meeting store are borrowed by address and must outlive the section.
        // The retained recordings, defaults and file operations are handed on just as the services
        // return them.
        environment.historyManager = &services.transcriptionHistory();
        environment.meetingStore = &services.meetingStore();
        environment.retainedRecordingStore = services.retainedRecordings();
        environment.defaults = services.defaults();
        environment.fileOperations = services.fileOperations();
        environment.desktop = context.page.desktopEnvironment().actions;
        environment.clock = &services.clock();
        return std::make_unique<AdvancedDataSettingsSection>(std::move(environment));
    });
    return registry;
}

const SettingsSectionRegistry& standard() {
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // pages that hold it. C++ makes sure that a local static is initialised only once, even when
    // threads arrive together. It is const because all callers share it, among them pages whose
    // environment names no registry of its own.
    static const SettingsSectionRegistry registry = makeStandard();
    return registry;
}

} // namespace velmora::SettingsSectionCatalog
