/*
 * Drives the readiness diagnostics page the way a user would and checks its rows, summary card,
 * navigation and storage totals. The fixture starts from a setup where nothing needs attention,
 * and a test spoils one part of it, calls show() to build the page, then clicks buttons or changes
 * state and reads the rows again. State that is handed over when the page is built has to be in
 * place before show(); later changes go through the shared state, permissions or defaults. Redraws
 * and storage measurements finish asynchronously, so settle() stands between most changes and
 * their checks.
 */
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Models/AppWorkspaceReadiness.h"
#include "Velmora/Models/ReadinessDiagnosticsSources.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/Setup/ReadinessDiagnosticRow.h"
#include "Velmora/Views/Settings/Setup/ReadinessDiagnosticsView.h"
#include "Velmora/Views/Settings/Setup/ReadinessSummaryCard.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCoreTests/Account/MemoryKeychain.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Keys = AppPreferencesKeys;
using Destination = ReadinessDiagnosticDestination;

// The titles become the section headings on the page. Order matters here: the first group gives
// the setup section, the second the runtime section, and the single-group test takes front() to
// get the setup section alone.
const QList<SettingsWindowSectionGroup> diagnosticsGroups{
    {QStringLiteral("setup-health"), QStringLiteral("Setup Health"), QString(),
     QStringLiteral("checkmark.shield")},
    {QStringLiteral("runtime-confidence"), QStringLiteral("Runtime Confidence"), QString(),
     QStringLiteral("speedometer")},
};

// The real file system, remembering whether any call came from the GUI
// thread.
class ThreadWatchingFileOperations final : public FileOperations {
public:
    // Both overrides count the call first and then hand it to the real implementation, so the
    // sizes a test sees are those on disk. Calls to other file operations are not counted.
    std::optional<DirectoryEntry>
    attributesOfItem(const std::filesystem::path& path) const override {
        note();
        return FileOperations::attributesOfItem(path);
    }
    std::optional<QList<DirectoryEntry>>
    contentsOfDirectory(const std::filesystem::path& folder) const override {
        note();
        return FileOperations::contentsOfDirectory(folder);
    }

    // Atomic because the measuring thread writes the counters while the test thread reads them,
    // and mutable because the overridden operations are const.
    mutable std::atomic<int> calls{0};
    mutable std::atomic<int> guiThreadCalls{0};

private:
    void note() const {
        ++calls;
        // The application object lives in the GUI thread, so comparing with its thread tells
        // whether the caller would have blocked the interface.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++guiThreadCalls;
        }
    }
};

// Creates missing parent folders and fills the file with exactly the given number of bytes. The
// file is closed, and so flushed, when the function returns, which makes its size readable right
// after. A failed open ends this helper but not the calling test, though the test is marked as
// failed.
void writeFile(const std::filesystem::path& path, qint64 bytes) {
    QDir().mkpath(QString::fromStdString(path.parent_path().string()));
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

qint64 sizeOf(const std::filesystem::path& path) {
    return QFileInfo(QString::fromStdString(path.string())).size();
}

// The page over an application state, a permissions manager asking a
// scripted system, the language-model keys in a keychain in memory, the
// providers' health on the manual clock, running notes in the test folder
// and data folders of known content; it sits in a window that records
// where its actions lead.
class ReadinessDiagnosticsViewTest : public testing::Test {
protected:
    ReadinessDiagnosticsViewTest() {
        test::AppStateHarness::settle();
        // The cloud engine with its key: ready without a local model.
        harness.storeKey(CloudProvider::openAI);
        state.setSelectedBackend(TranscriptionBackend::cloudOpenAI);
        // The scripted answers are set before the permissions manager is built, so every test
        // begins with all four permissions granted. A test that changes them afterwards calls
        // refreshAll() to make the manager look again.
        system->microphone = MicrophoneAuthorization::authorized;
        system->accessibility = true;
        system->listenEvents = true;
        system->screenCapture = true;
        permissions = std::make_unique<PermissionsManager>(harness.defaults, installedCopy(),
                                                           system, harness.clock);
        apiKeys.emplace(keychain.client(), harness.preferences);
        window.resize(760, 1100);
        // The layout belongs to the window; show() adds the page to it through window.layout(), so
        // it has to exist by then.
        new QVBoxLayout(&window);
        // Navigation is recorded instead of performed. Each request appends its tab, so comparing
        // a whole vector checks the target and also that no other click led anywhere.
        NavigationEnvironment::install(window,
                                       {[this](MainWindowTab tab) { mainTabs.push_back(tab); },
                                        [this](SettingsWindowTab tab) {
                                            settingsTabs.push_back(tab);
                                        }});
    }

    // The permissions manager and the page get equal install contexts from here, so they can't
    // disagree about where the application is installed.
    static AppInstallContext installedCopy() {
        return AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                 CodeSignatureStability::unknown());
    }

    // Also called by the initializer of locationsRoot, which works because harness is declared
    // before that member and its folder already exists.
    std::filesystem::path supportFolder() const {
        return harness.folder.filePath(QStringLiteral("Support")).toStdString();
    }

    // Builds the page from the fixture's current members, shows the window and waits for the first
    // storage measurement. The road, the paste status and the ask-again callback are passed at
    // this moment, so assigning those members later does not reach the page. The window owns the
    // page once it is added to the layout. Meant for one call per test: a second would put another
    // page below the first and leave view pointing at the new one.
    ReadinessDiagnosticsView& show(QList<SettingsWindowSectionGroup> groups = diagnosticsGroups) {
        view = new ReadinessDiagnosticsView(ReadinessDiagnosticsView::Environment{
            .appState = state,
            .modelManager = *harness.modelManager,
            .groups = std::move(groups),
            .permissions = permissions.get(),
            .modeManager = harness.modes.get(),
            .history = harness.history.get(),
            .defaults = harness.defaults,
            .apiKeys = &*apiKeys,
            .providerHealth = &health,
            .runningNotes = &notes,
            .installContext = installedCopy(),
            .locations =
                [this] {
                    // Reads locationsRoot when called, so a test redirects the page by changing
                    // that member before show(). The paths are made with the standard file
                    // operations, which keeps this step out of the counts in fileOperations.
                    return VelmoraDataLocations::make(locationsRoot, FileOperations::standard());
                },
            .fileOperations = fileOperations,
            .clock = &harness.clock,
            .hotkeyRoad = hotkeyRoad,
            .pasteIntoOtherApps = pasteIntoOtherApps,
            .allowAskingToTypeAgain = allowAskingToTypeAgain,
        });
        window.layout()->addWidget(view);
        window.show();
        settle();
        return *view;
    }

    // Lets the storage measurements and scheduled redraws finish.
    void settle() {
        // Without a page there is nothing to measure and the wait ends at once. A timeout fails
        // the test but returns only from settle(), so the caller carries on.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil(
            [this] { return view == nullptr || !view->isMeasuringStorage(); }));
        QCoreApplication::processEvents();
        // Work delayed on the manual clock becomes due only when the clock moves. Events are
        // processed before the step, so that pending changes can schedule their redraw, and again
        // after it, so that the redraw runs. Each call therefore also ages clock-based state, such
        // as provider health, by one second.
        harness.clock.advance(1s);
        QCoreApplication::processEvents();
    }

    // Finds a row by its title in both sections. Tests call it again after a change instead of
    // keeping the reference, so they don't depend on whether a redraw keeps the row widgets.
    ReadinessDiagnosticRow& row(const QString& title) const {
        for (ReadinessDiagnosticRow* row : view->setupRows() + view->runtimeRows()) {
            if (row->item().title == title) {
                return *row;
            }
        }
        // An unknown title is reported as a failure, and the first setup row is returned so that
        // the caller still gets a valid reference. This needs at least one setup row.
        ADD_FAILURE() << title.toStdString();
        return *view->setupRows().front();
    }

    // Asks about visibility relative to the row, so the answer doesn't depend on whether the
    // window itself is on screen.
    static bool actionShown(const ReadinessDiagnosticRow& row) {
        return row.actionButton().isVisibleTo(&row);
    }

    // Puts a language-model key straight into the keychain that apiKeys reads. This is separate
    // from harness.storeKey(), which the constructor uses for the transcription engine's key.
    void storeKey(AIProvider provider) {
        keychain.state().items.insert({keychainKey(provider), QString()},
                                      QByteArrayLiteral("sk-test-key"));
    }

    // Counts the reads recorded since the call list was last cleared; other keychain operations
    // are skipped.
    int keychainReads() const {
        int reads = 0;
        for (const auto& call : keychain.state().calls) {
            reads += call.operation == u"read" ? 1 : 0;
        }
        return reads;
    }

    bool saveScreenshot(const QString& name) {
        // Nested layouts settle one level per pass.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // The height follows the settled layout, so the picture holds the whole page; the width
        // stays at the fixture's 760.
        window.resize(760, window.sizeHint().height());
        return dantrel::test::saveScreenshot(window, name);
    }

    // Declared first, so it is set up before any widget exists and goes away after the last one.
    const test::DesignSystemScope design;
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    std::shared_ptr<test::ScriptedPermissionSystem> system =
        std::make_shared<test::ScriptedPermissionSystem>();
    std::unique_ptr<PermissionsManager> permissions;
    test::MemoryKeychain keychain;
    std::optional<APIKeyManager> apiKeys;
    AIEnhancementProviderHealth health{harness.clock};
    QTemporaryDir notesFolder;
    RunningNotesStore notes{FileOperations::standard(),
                            std::filesystem::path(notesFolder.path().toStdString())};
    // Tests may point this at another folder before show().
    std::filesystem::path locationsRoot = supportFolder();
    // Shared with the page; the fixture keeps its own handle to read the counters.
    std::shared_ptr<ThreadWatchingFileOperations> fileOperations =
        std::make_shared<ThreadWatchingFileOperations>();
    // The hotkey's road as the root reports it; none: not told.
    std::shared_ptr<HotkeyRoadStatus> hotkeyRoad;
    // How text reaches other apps, as the desktop has it; none: not told.
    std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps;
    std::function<void()> allowAskingToTypeAgain;
    // Declared after the objects the page refers to. Members are destroyed in reverse order, so
    // the window takes the page down while the state, permissions, keys, health and notes still
    // exist. Moving it further up would break that.
    QWidget window;
    ReadinessDiagnosticsView* view = nullptr;
    std::vector<MainWindowTab> mainTabs;
    std::vector<SettingsWindowTab> settingsTabs;
};

TEST_F(ReadinessDiagnosticsViewTest, AReadySetupShowsTheSuccessCardAndBothSections) {
    ReadinessDiagnosticsView& page = show();
    const ReadinessSummaryCard& card = page.summaryCard();
    EXPECT_EQ(page.summary().attentionCount, 0);
    EXPECT_EQ(card.toneTile().symbol(), QStringLiteral("checkmark.seal.fill"));
    EXPECT_EQ(card.toneTile().tint(), VLColor::success());
    EXPECT_EQ(card.headlineLabel().text(), page.summary().headline);
    EXPECT_EQ(card.badgeTitleLabel().text(), QStringLiteral("Ready"));
    EXPECT_EQ(card.badgeSubtitleLabel().text(), QStringLiteral("No blockers"));
    EXPECT_EQ(card.badge().accessibleName(), QStringLiteral("Diagnostics ready"));

    QStringList setup;
    for (const ReadinessDiagnosticRow* row : page.setupRows()) {
        setup << row->titleLabel().text();
    }
    // Compares the whole list, so a missing, additional or reordered setup row fails here.
    EXPECT_EQ(setup,
              (QStringList{"Microphone", "Global Hotkey", "Insert", "Engine", "Output", "AI"}));
    ASSERT_EQ(page.runtimeRows().size(), 3);
    const auto sections = page.findChildren<SSection*>();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections.at(0)->title(), QStringLiteral("Setup Health"));
    EXPECT_EQ(sections.at(1)->title(), QStringLiteral("Runtime Confidence"));
    EXPECT_FALSE(sections.at(1)->footerLabel()->isVisibleTo(&page)) << "no feedback yet";

    // A row without an action shows its value alone; the column keeps its
    // width.
    const ReadinessDiagnosticRow& microphone = row(QStringLiteral("Microphone"));
    EXPECT_EQ(microphone.valueLabel().text(), QStringLiteral("Allowed"));
    EXPECT_FALSE(actionShown(microphone));
    EXPECT_GE(microphone.trailingColumn().width(), ReadinessDiagnosticRow::trailingMinimumWidth);
    const ReadinessDiagnosticRow& hotkey = row(QStringLiteral("Global Hotkey"));
    EXPECT_TRUE(actionShown(hotkey));
    EXPECT_EQ(hotkey.actionButton().text(), QStringLiteral("Change"));
    EXPECT_EQ(hotkey.actionButton().toolTip(), hotkey.item().detail);
    EXPECT_EQ(hotkey.tile().tint(), VLColor::success());
    EXPECT_EQ(row(QStringLiteral("Storage")).tile().tint(), VLColor::primary());
    EXPECT_TRUE(saveScreenshot(QStringLiteral("ReadinessDiagnosticsReady")));
}

TEST_F(ReadinessDiagnosticsViewTest, MissingPermissionsCountAndTheirFixAsksOnlyWhileUndecided) {
    system->microphone = MicrophoneAuthorization::notDetermined;
    system->accessibility = false;
    system->listenEvents = false;
    // The manager was built while everything was granted; this makes it pick up the three changed
    // answers before the page is drawn.
    permissions->refreshAll();
    ReadinessDiagnosticsView& page = show();

    const ReadinessSummaryCard& card = page.summaryCard();
    // Microphone, Global Hotkey and Insert count one each. Screen capture is still granted and
    // adds nothing.
    EXPECT_EQ(page.summary().attentionCount, 3);
    EXPECT_EQ(card.toneTile().symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(card.badgeTitleLabel().text(), QStringLiteral("3 items"));
    EXPECT_EQ(card.badgeTitleLabel().color(), VLColor::warning());
    EXPECT_EQ(card.badgeSubtitleLabel().text(), QStringLiteral("Need attention"));
    EXPECT_EQ(card.badge().accessibleName(),
              QStringLiteral("Diagnostics has 3 items needing attention"));
    EXPECT_TRUE(saveScreenshot(QStringLiteral("ReadinessDiagnosticsAttention")));

    // Each Fix asks while the permission is undecided.
    for (const char* title : {"Microphone", "Global Hotkey", "Insert"}) {
        ReadinessDiagnosticRow& fix = row(QString::fromLatin1(title));
        ASSERT_TRUE(actionShown(fix)) << title;
        EXPECT_EQ(fix.actionButton().text(), QStringLiteral("Fix")) << title;
        fix.actionButton().click();
    }
    EXPECT_EQ(system->microphoneRequests, 1);
    EXPECT_EQ(system->listenEventRequests, 1);
    EXPECT_EQ(system->accessibilityPrompts, 1);
    EXPECT_TRUE(system->openedAnchors.empty());

    // Once refused, Fix opens the system settings instead.
    system->answerMicrophonePrompt(false);
    settle();
    ASSERT_EQ(permissions->microphoneStatus(), PermissionStatus::denied);
    // The same three buttons again. The request counters below must stay at 1 while the opened
    // settings anchors go from 0 to 3. Only the microphone prompt was answered; for the other two,
    // having asked once is enough for Fix to open the settings.
    row(QStringLiteral("Microphone")).actionButton().click();
    row(QStringLiteral("Global Hotkey")).actionButton().click();
    row(QStringLiteral("Insert")).actionButton().click();
    EXPECT_EQ(system->microphoneRequests, 1);
    EXPECT_EQ(system->listenEventRequests, 1);
    EXPECT_EQ(system->accessibilityPrompts, 1);
    EXPECT_EQ(system->openedAnchors.size(), 3u);

    // Input Monitoring granted: the row leads to the Shortcuts page.
    system->listenEvents = true;
    permissions->refreshAll();
    settle();
    ReadinessDiagnosticRow& hotkey = row(QStringLiteral("Global Hotkey"));
    EXPECT_EQ(hotkey.actionButton().text(), QStringLiteral("Change"));
    hotkey.actionButton().click();
    // The vector holds one entry, which also shows that the six Fix clicks above did not navigate
    // inside the application.
    EXPECT_EQ(settingsTabs, std::vector<SettingsWindowTab>{SettingsWindowTab::shortcuts});
    // Three items were open and the hotkey is resolved, leaving the microphone and Insert.
    EXPECT_EQ(page.summary().attentionCount, 2);
}

// Every permission granted, XTest included: on Wayland a refused remote
// input is still a blocker, and Ask Again clears it.
TEST_F(ReadinessDiagnosticsViewTest, ARefusedWayIntoOtherAppsIsABlockerUntilAskedAgain) {
    // Both callbacks below capture this status by reference, so what Ask Again writes is what the
    // page reads on its next redraw.
    PasteIntoOtherApps::Status paste{KeystrokeRoadKind::remoteDesktopPortal, true,
                                     KeystrokeRoadPermission::refused};
    int askedAgain = 0;
    pasteIntoOtherApps = [&paste] {
        return paste;
    };
    allowAskingToTypeAgain = [&] {
        ++askedAgain;
        paste.permission = KeystrokeRoadPermission::willAsk;
    };
    ReadinessDiagnosticsView& page = show();

    EXPECT_EQ(page.summary().attentionCount, 1);
    EXPECT_EQ(page.summaryCard().badgeSubtitleLabel().text(), QStringLiteral("Needs attention"));
    ReadinessDiagnosticRow& insert = row(QStringLiteral("Insert"));
    EXPECT_EQ(insert.valueLabel().text(), QStringLiteral("Remote input · Refused"));
    ASSERT_TRUE(actionShown(insert));
    EXPECT_EQ(insert.actionButton().text(), QStringLiteral("Ask Again"));
    EXPECT_TRUE(saveScreenshot(QStringLiteral("ReadinessDiagnosticsRemoteInputRefused")));

    insert.actionButton().click();
    EXPECT_EQ(askedAgain, 1);
    // Checked without settle(): the click itself has to redraw the page. A road that will ask
    // counts as no blocker, so the count drops from 1 to 0.
    EXPECT_EQ(page.summary().attentionCount, 0);
    EXPECT_EQ(row(QStringLiteral("Insert")).valueLabel().text(),
              QStringLiteral("Remote input · Will ask"));
    EXPECT_EQ(page.summaryCard().badgeSubtitleLabel().text(), QStringLiteral("No blockers"));
}

// GNOME before 48: the compositor's road, and nothing has run the command.
TEST_F(ReadinessDiagnosticsViewTest, AHotkeyNothingBindsIsABlockerUntilTheDesktopRunsTheCommand) {
    const auto road = std::make_shared<AppHotkeyRoadStatus>(HotkeyRoad::compositorKeyBinding,
                                                            nullptr, QStringLiteral("GNOME"));
    road->use(HotkeyRoad::compositorKeyBinding, {true, false, false}, nullptr);
    hotkeyRoad = road;
    ReadinessDiagnosticsView& page = show();

    EXPECT_EQ(page.summary().attentionCount, 1);
    const ReadinessSummaryCard& card = page.summaryCard();
    // The headline still says that recording is possible although one item needs attention: an
    // unbound hotkey doesn't stop recording. It changes once the command arrives, as the last
    // check of this test shows.
    EXPECT_EQ(card.headlineLabel().text(), WorkspaceReadiness::readyToRecordHeadline);
    EXPECT_EQ(card.badgeSubtitleLabel().text(), QStringLiteral("Needs attention"));
    ReadinessDiagnosticRow& hotkey = row(QStringLiteral("Global Hotkey"));
    EXPECT_EQ(hotkey.valueLabel().text(),
              ReadinessDiagnosticsPresentationSupport::hotkeyNotBoundValue);
    EXPECT_TRUE(hotkey.item().detail.contains(
        QStringLiteral("On GNOME, add a custom shortcut in Settings, Keyboard, Keyboard Shortcuts "
                       "that runs dantrel --hotkey tap.")))
        << hotkey.item().detail.toStdString();
    ASSERT_TRUE(actionShown(hotkey));
    EXPECT_EQ(hotkey.actionButton().text(), QStringLiteral("Fix"));
    EXPECT_TRUE(saveScreenshot(QStringLiteral("ReadinessDiagnosticsHotkeyNotBound")));
    // Input monitoring is granted in this fixture, so Fix has no permission to ask for and leads
    // to the Shortcuts page.
    hotkey.actionButton().click();
    EXPECT_EQ(settingsTabs, std::vector<SettingsWindowTab>{SettingsWindowTab::shortcuts});

    // The user's custom shortcut ran the command: the hotkey reaches.
    road->compositorCommandArrived();
    settle();
    EXPECT_EQ(page.summary().attentionCount, 0);
    EXPECT_EQ(card.badgeSubtitleLabel().text(), QStringLiteral("No blockers"));
    EXPECT_EQ(row(QStringLiteral("Global Hotkey")).item().tone, ReadinessDiagnosticTone::ready);
    EXPECT_NE(card.headlineLabel().text(), WorkspaceReadiness::readyToRecordHeadline);
}

TEST_F(ReadinessDiagnosticsViewTest, ProvidersAreTheLocalServerAndKeyedCloudsUnlessLocalOnly) {
    storeKey(AIProvider::openAI);
    storeKey(AIProvider::anthropic);
    // An entry with an empty key: the provider must not count as available, and groq is absent
    // from the expected set below.
    keychain.state().items.insert({keychainKey(AIProvider::groq), QString()}, QByteArray());
    harness.modes->setActiveMode(BuiltInModes::email());
    ReadinessDiagnosticsView& page = show();

    const AppInstallContext installContext = installedCopy();
    // Built over the same live objects as the page, so the provider set can be checked directly,
    // and the second call further down sees the changed preference without building it again.
    const ReadinessDiagnosticsSources sources{state,
                                              *harness.modelManager,
                                              *permissions,
                                              *harness.modes,
                                              *harness.history,
                                              harness.preferences,
                                              *apiKeys,
                                              health,
                                              notes,
                                              installContext};
    // Two stored keys plus ollama, which is listed although no key was stored for it.
    EXPECT_EQ(sources.availableAIProviders(),
              (std::set{AIProvider::openAI, AIProvider::anthropic, AIProvider::ollama}));
    EXPECT_EQ(row(QStringLiteral("AI")).valueLabel().text(), QStringLiteral("OpenAI"));

    // Two failures in a row pause the provider.
    health.recordFailure(AIProvider::openAI);
    health.recordFailure(AIProvider::openAI);
    // Redraws directly instead of through settle(), so the manual clock stands still between the
    // failures and the check.
    page.refresh();
    ReadinessDiagnosticRow& ai = row(QStringLiteral("AI"));
    EXPECT_EQ(ai.valueLabel().text(), QStringLiteral("Temporarily paused"));
    EXPECT_EQ(ai.tile().symbol(), QStringLiteral("bolt.trianglebadge.exclamationmark"));
    EXPECT_EQ(ai.valueLabel().color(), VLColor::warning());
    EXPECT_TRUE(saveScreenshot(QStringLiteral("ReadinessDiagnosticsProviderPaused")));
    ai.actionButton().click();
    EXPECT_EQ(settingsTabs, std::vector<SettingsWindowTab>{SettingsWindowTab::aiModes});

    harness.defaults->setBoolean(Keys::localOnlyMode, true);
    // Local-only mode drops both keyed clouds even though their keys are still stored.
    EXPECT_EQ(sources.availableAIProviders(), std::set{AIProvider::ollama});
    settle();
    EXPECT_NE(row(QStringLiteral("AI")).valueLabel().text(), QStringLiteral("OpenAI"));
}

TEST_F(ReadinessDiagnosticsViewTest, OneRedrawReadsEachProviderKeyOnce) {
    int stored = 0;
    for (const AIProvider provider : allAIProviders) {
        if (requiresAPIKey(provider)) {
            storeKey(provider);
            ++stored;
        }
    }
    // The limits below rest on this number. With nine keyed providers, one read per key gives 9,
    // and the upper limit of 10 leaves room for a single additional read; reading each key twice
    // would give 18 and fail. When the set of keyed providers changes, this number and the limits
    // change together.
    ASSERT_EQ(stored, 9);
    ReadinessDiagnosticsView& page = show();
    // Drops the reads made by show(), so that just the refresh is counted.
    keychain.state().calls.clear();
    page.refresh();
    EXPECT_LE(keychainReads(), 10);
    EXPECT_GE(keychainReads(), 9);

    // A burst of changes redraws once.
    keychain.state().calls.clear();
    harness.defaults->setBoolean(Keys::clipboardOnly, true);
    harness.defaults->setBoolean(Keys::clipboardOnly, false);
    // The third change of the burst. If each change redrew on its own, there would be about 27
    // reads instead of at most 10.
    harness.defaults->setString(Keys::defaultAIProvider, QStringLiteral("Anthropic"));
    settle();
    EXPECT_LE(keychainReads(), 10);
    EXPECT_EQ(row(QStringLiteral("AI")).valueLabel().text(), QStringLiteral("Not used"));
}

TEST_F(ReadinessDiagnosticsViewTest, OutputNamesTheNotesFileBeforeTheClipboard) {
    // Both outputs are switched on, so the row has to choose; the notes file wins and the
    // clipboard shows only after notes are turned off below.
    harness.defaults->setBoolean(Keys::clipboardOnly, true);
    harness.defaults->setBoolean(Keys::runningNotesEnabled, true);
    harness.defaults->setString(Keys::runningNotesFormat, QStringLiteral("text"));
    ReadinessDiagnosticsView& page = show();
    const ReadinessDiagnosticItem output = row(QStringLiteral("Output")).item();
    EXPECT_EQ(output.value, QStringLiteral("Running Notes"));
    // No path is set, so the default file name is used, and the text format gives it the .txt
    // ending.
    EXPECT_TRUE(output.detail.contains(QStringLiteral("Running Notes.txt")))
        << output.detail.toStdString();

    // A path of the user's own replaces the default name, even with an ending that differs from
    // the chosen format.
    harness.defaults->setString(Keys::runningNotesFilePath, QStringLiteral("/tmp/meeting log.md"));
    settle();
    EXPECT_TRUE(
        row(QStringLiteral("Output")).item().detail.contains(QStringLiteral("meeting log.md")));

    harness.defaults->setBoolean(Keys::runningNotesEnabled, false);
    settle();
    EXPECT_EQ(row(QStringLiteral("Output")).item().value, QStringLiteral("Clipboard"));
    row(QStringLiteral("Output")).actionButton().click();
    EXPECT_EQ(settingsTabs, std::vector<SettingsWindowTab>{SettingsWindowTab::general});
    EXPECT_EQ(page.summary().setupItems.size(), 6);
}

TEST_F(ReadinessDiagnosticsViewTest, StorageIsMeasuredOffTheGuiThreadAndRefreshSaysSo) {
    const VelmoraDataLocations locations =
        VelmoraDataLocations::make(locationsRoot, FileOperations::standard());
    // The open library store with its write-ahead log and index; retained
    // recordings, meetings and models of known sizes. Hidden files do not
    // count.
    ASSERT_TRUE(std::filesystem::exists(locations.historyStoreURL.string() + "-shm"));
    writeFile(locations.retainedRecordingsDirectory / "a.wav", 10000);
    writeFile(locations.retainedRecordingsDirectory / "b.wav", 2500);
    writeFile(locations.retainedRecordingsDirectory / ".hidden", 999);
    writeFile(locations.meetingsDirectory / "m1" / "audio.wav", 7000);
    writeFile(locations.modelsDirectory / "ggml-tiny.bin", 123456);

    ReadinessDiagnosticsView& page = show();
    qint64 storeFamily = 0;
    for (const std::filesystem::path& file : locations.historyStoreFamilyURLs()) {
        storeFamily += sizeOf(file);
    }
    EXPECT_GT(storeFamily, sizeOf(locations.historyStoreURL));
    // Retained recordings are 10000 + 2500 = 12500, without the 999 hidden bytes. The 7000 bytes
    // of the meeting lie one folder deeper, so the total also shows that subfolders are included.
    const VelmoraDataUsageSnapshot expected{storeFamily, 7000, 12500, 123456};
    EXPECT_EQ(page.usageSnapshot(), expected);
    // Guards the next check: zero calls on the GUI thread would mean nothing if no call had gone
    // through the watching operations.
    EXPECT_GT(fileOperations->calls.load(), 0);
    EXPECT_EQ(fileOperations->guiThreadCalls.load(), 0);

    ReadinessDiagnosticRow& storage = row(QStringLiteral("Storage"));
    EXPECT_EQ(storage.actionButton().text(), QStringLiteral("Refresh"));
    writeFile(locations.modelsDirectory / "ggml-base.bin", 1000);
    storage.actionButton().click();
    // Still measuring right after the click, so the button starts the work and returns without
    // waiting for it.
    EXPECT_TRUE(page.isMeasuringStorage());
    settle();
    // The new file adds 1000 bytes to the earlier 123456.
    EXPECT_EQ(page.usageSnapshot().modelsBytes, 124456);
    EXPECT_EQ(page.refreshedStorageFeedback(), ReadinessDiagnosticsView::storageRefreshedFeedback);
    const SSection* runtime = page.findChild<SSection*>(QStringLiteral("runtimeSection"));
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(runtime->footerLabel()->isVisibleTo(&page));
    EXPECT_EQ(runtime->footerLabel()->text(), QStringLiteral("Storage totals refreshed."));
    EXPECT_EQ(fileOperations->guiThreadCalls.load(), 0);
    EXPECT_TRUE(saveScreenshot(QStringLiteral("ReadinessDiagnosticsStorageRefreshed")));

    // Shown again: measured again, the feedback stays.
    window.hide();
    window.show();
    settle();
    EXPECT_EQ(page.refreshedStorageFeedback(), ReadinessDiagnosticsView::storageRefreshedFeedback);
}

TEST_F(ReadinessDiagnosticsViewTest, MissingDataFoldersMeasureZero) {
    // Set before show(), because the first measurement starts with the page. The folder is never
    // created, and that must give zeros rather than an error or an endless measurement.
    locationsRoot = harness.folder.filePath(QStringLiteral("Nowhere")).toStdString();
    ReadinessDiagnosticsView& page = show();
    EXPECT_EQ(page.usageSnapshot(), VelmoraDataUsageSnapshot{});
    EXPECT_FALSE(row(QStringLiteral("Storage")).valueLabel().text().isEmpty());
}

TEST_F(ReadinessDiagnosticsViewTest, OneGroupShowsTheCardAndTheSetupSectionOnly) {
    ReadinessDiagnosticsView& page = show({diagnosticsGroups.front()});
    // Leaving out the runtime group must not shorten the setup section: all six rows remain.
    EXPECT_EQ(page.setupRows().size(), 6);
    EXPECT_TRUE(page.runtimeRows().isEmpty());
    EXPECT_EQ(page.findChildren<SSection*>().size(), 1);
    EXPECT_TRUE(page.summaryCard().isVisibleTo(&page));
}

TEST_F(ReadinessDiagnosticsViewTest, TheEngineRowLeadsToVoiceSetupAndNamesTheFallback) {
    // Replaces the fixture's cloud engine with the local one, for which no model has been
    // downloaded. The engine row therefore offers a download and counts as needing attention.
    state.setSelectedBackend(TranscriptionBackend::whisperLocal);
    ReadinessDiagnosticsView& page = show();
    ReadinessDiagnosticRow& engine = row(QStringLiteral("Engine"));
    EXPECT_EQ(engine.actionButton().text(), QStringLiteral("Download"));
    EXPECT_EQ(engine.valueLabel().color(), VLColor::warning());
    engine.actionButton().click();
    EXPECT_EQ(settingsTabs, std::vector<SettingsWindowTab>{SettingsWindowTab::voiceSetup});
    // The label is computed from the model manager alone, so it can be checked without the page.
    EXPECT_EQ(ReadinessDiagnosticsSources::fallbackBackendLabel(
                  AppWorkspaceReadiness::localEngine(*harness.modelManager)),
              QStringLiteral("No local fallback yet"));
    EXPECT_GT(page.summary().attentionCount, 0);
}

} // namespace
} // namespace velmora
