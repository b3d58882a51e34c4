// The Dictation home over a real application state, permissions manager,
// model manager and Library, moved through every recording state and every
// readiness state; each main state is saved as a picture under
// build/screenshots/.
#include "Support/LoopbackModelHub.h"
#include "Support/RunTask.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Home/HomeLastFailureCard.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "Views/Home/MainWindowHomeViewFixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace mainWindowHomeViewTests {

using dantrel::test::runEventLoopUntil;
using test::buttonTexts;
using test::installedCopy;
using test::press;
using test::saveHome;
using test::visibleButton;
using MainWindowHomeViewTest = test::MainWindowHomeViewFixture;
using namespace std::chrono_literals;

TEST_F(MainWindowHomeViewTest, RecordButtonFollowsEveryRecordingState) {
    MainWindowHomeView& home = show(environment());
    HomeRecordButton& button = home.recordButton();
    ASSERT_TRUE(button.isVisibleTo(&home));
    // All permissions are granted and a cloud engine is selected, so nothing stands in the way and
    // the panel stays hidden.
    EXPECT_FALSE(home.readinessPanel().isVisibleTo(&home));
    // Ready with nothing to upgrade: the success tint.
    EXPECT_EQ(home.heroCard().tint(), VLColor::success());
    EXPECT_EQ(home.statusBadge().toolTip(), QStringLiteral("Current status"));

    struct Case {
        // Null where no picture is wanted for the state.
        const char* screenshot;
        RecordingState state;
        QString title;
        bool chip;
        // True where a press must resume the paused take instead of calling onRecord.
        bool resumes;
    };
    // The error case stands last on purpose for the check after the loop, which reads the badge
    // while that state is still set.
    const Case cases[] = {
        {"home-idle", RecordingState::idle(), QStringLiteral("Start recording"), true, false},
        {nullptr, RecordingState::starting(), QStringLiteral("Starting recording\u2026"), false,
         false},
        {"home-recording", RecordingState::recording(), QStringLiteral("Stop recording"), false,
         false},
        {"home-paused", RecordingState::paused(), QStringLiteral("Recording paused"), false, true},
        {"home-processing", RecordingState::processing(), QStringLiteral("Cancel transcription"),
         false, false},
        {nullptr, RecordingState::complete(), QStringLiteral("Start recording"), true, false},
        {"home-error", RecordingState::error(RecordingFailure::noSpeechDetected()),
         QStringLiteral("Start recording"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // One view goes through all the states, so each title must also replace the one before it.
        state.setRecordingState(c.state);
        EXPECT_EQ(button.accessibleName(), c.title);
        EXPECT_EQ(button.toolTip(), button.presentation().helpText);
        EXPECT_EQ(button.showsHotkeyChip(), c.chip);
        EXPECT_EQ(home.statusBadge().accessibleName(),
                  QStringLiteral("Status: ") + home.statusBadge().presentation().label);
        // The counters run on through the loop; taking them before the click isolates the effect
        // of this one press.
        const int recordsBefore = records;
        const int resumesBefore = resumes;
        button.click();
        // The callbacks only count, so a click does not change the recording state itself. When
        // paused, resumes grows by one and records stays; in the other states it is the other way
        // round.
        EXPECT_EQ(resumes - resumesBefore, c.resumes ? 1 : 0);
        EXPECT_EQ(records - recordsBefore, c.resumes ? 0 : 1);
        if (c.screenshot != nullptr) {
            EXPECT_TRUE(saveHome(home, QString::fromLatin1(c.screenshot)));
        }
    }
    // A failure is told in the attention colour while the button offers a
    // new start.
    EXPECT_EQ(home.statusBadge().presentation().tone, AppStatusTone::attention);

    // The header's shortcut opens the Audio Devices workspace only.
    home.audioDevicesButton().click();
    // Comparing the whole list also shows that none of the clicks above switched a tab.
    EXPECT_EQ(tabs, std::vector{MainWindowTab::audioSources});
    EXPECT_TRUE(settingsTabs.empty());
}

// After a failed take the home keeps saying what failed, with the fix,
// until the user dismisses it or a take succeeds.
TEST_F(MainWindowHomeViewTest, TheLastFailureStaysUntilDismissedOrATakeSucceeds) {
    MainWindowHomeView& home = show(environment());
    HomeLastFailureCard& card = home.lastFailureCard();
    EXPECT_FALSE(card.isVisibleTo(&home));

    // The failure is made from an exception, as a failing engine would raise it. The file name in
    // its path is the source of both the model's name in the message and the row opened below:
    // ggml-small.bin gives "Small" and "ggml-small".
    const RecordingFailure failure = RecordingFailure::from(std::make_exception_ptr(
        WhisperError::modelLoadFailed(folder.filePath(QStringLiteral("Models/ggml-small.bin")))));
    state.setRecordingState(RecordingState::error(failure));
    // Going back to idle ends the error state, so from here on the card rests on the remembered
    // failure and not on the current state.
    state.setRecordingState(RecordingState::idle());
    ASSERT_TRUE(card.isVisibleTo(&home));
    EXPECT_EQ(card.message().text(), "The Small model could not be loaded.");
    EXPECT_EQ(card.recoveryButton().text(), "Open Dictation Settings");
    // The badge also reports the remembered failure, although the state is idle again.
    EXPECT_EQ(home.statusBadge().presentation().label, "Error");
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-last-failure")));
    card.recoveryButton().click();
    EXPECT_EQ(settingsTabs, std::vector{SettingsWindowTab::voiceSetup});
    // The fix leads to the row of the model that failed, not just to the tab.
    EXPECT_EQ(modelRows, std::vector{QStringLiteral("ggml-small")});

    card.dismissButton().click();
    EXPECT_FALSE(card.isVisibleTo(&home));
    // Dismissing clears the failure in the application state and not only the card, which is why
    // the badge returns to "Ready".
    EXPECT_EQ(state.lastFailure(), std::nullopt);
    EXPECT_EQ(home.statusBadge().presentation().label, "Ready");

    state.setRecordingState(RecordingState::error(RecordingFailure::noSpeechDetected()));
    state.setRecordingState(RecordingState::idle());
    ASSERT_TRUE(card.isVisibleTo(&home));
    // This kind of failure has no fix to offer, so the card shows its message without a recovery
    // button.
    EXPECT_FALSE(card.recoveryButton().isVisibleTo(&card));

    // The fix's title reads as written: its ampersand is no mnemonic.
    state.setRecordingState(RecordingState::error(RecordingFailure::commandModeNeedsAIProvider()));
    // Qt takes a single ampersand in a button's text as the mark of a shortcut key. Doubled, it is
    // drawn as one, so the user reads "Open AI & Modes".
    EXPECT_EQ(card.recoveryButton().text(), "Open AI && Modes");
    // A completed take removes the card without any click on it.
    state.setRecordingState(RecordingState::complete());
    EXPECT_FALSE(card.isVisibleTo(&home));
}

TEST_F(MainWindowHomeViewTest, IdleButtonBreathesOnTheClockUnlessMotionIsReduced) {
    MainWindowHomeView& home = show(environment());
    HomeRecordButton& button = home.recordButton();
    ASSERT_TRUE(button.isBreathing());
    // No time has passed on the manual clock yet, so the breath is exactly at its start.
    EXPECT_DOUBLE_EQ(button.breathingScaleNow(), 1.0);
    harness.clock.advance(3500ms);
    // One breath takes 7 s: the peak comes at 3.5 s, the button is back at full size at 7 s, and
    // the further 1.75 s below lie on the way up again.
    EXPECT_NEAR(button.breathingScaleNow(), HomeRecordButton::breathingScale, 1e-9);
    harness.clock.advance(3500ms);
    EXPECT_NEAR(button.breathingScaleNow(), 1.0, 1e-9);
    harness.clock.advance(1750ms);
    EXPECT_GT(button.breathingScaleNow(), 1.0);

    // Any other phase settles at full size and stays there.
    state.setRecordingState(RecordingState::recording());
    harness.clock.advance(5s);
    // The tolerance is wider than above because the button is settling from the middle of a breath
    // instead of standing at a known point of it.
    EXPECT_NEAR(button.breathingScaleNow(), 1.0, 1e-6);
    harness.clock.advance(1750ms);
    // A second reading at a later time shows that the scale rests at 1.0 and did not merely pass
    // through it.
    EXPECT_NEAR(button.breathingScaleNow(), 1.0, 1e-6);
    // Back to idle, it breathes again.
    state.setRecordingState(RecordingState::idle());
    harness.clock.advance(3500ms);
    // The peak again comes 3.5 s after the change, so the breath starts anew and does not continue
    // from where it was interrupted.
    EXPECT_NEAR(button.breathingScaleNow(), HomeRecordButton::breathingScale, 1e-9);

    MainWindowHomeView::Environment still = environment();
    still.reduceMotion = true;
    // show() replaces the first view, so `home` and `button` must not be used from here on.
    MainWindowHomeView& reduced = show(std::move(still));
    harness.clock.advance(1750ms);
    // Exact equality is right here: 1.75 s is a moment at which the breathing button was larger
    // than 1.0.
    EXPECT_DOUBLE_EQ(reduced.recordButton().breathingScaleNow(), 1.0);
}

TEST_F(MainWindowHomeViewTest, MissingPermissionsOfferTheirFixes) {
    struct Case {
        const char* name;
        MicrophoneAuthorization microphone;
        // Read as in setPermissions(): none was never asked, false was refused.
        std::optional<bool> accessibility;
        std::optional<bool> inputMonitoring;
        QStringList buttons;
    };
    const QString details = QStringLiteral("Open permission details");
    // A refusal leads to a settings button and a permission never asked for to an "Allow" button.
    // The microphone keeps "Allow microphone" whether it is denied, undecided or restricted.
    const Case cases[] = {
        {"microphone only",
         MicrophoneAuthorization::denied,
         true,
         true,
         {QStringLiteral("Allow microphone"), details}},
        {"accessibility denied, hotkey never asked",
         MicrophoneAuthorization::notDetermined,
         false,
         std::nullopt,
         {QStringLiteral("Allow microphone"), QStringLiteral("Paste access settings"),
          QStringLiteral("Allow hotkey"), details}},
        {"paste never asked, hotkey refused",
         MicrophoneAuthorization::restricted,
         std::nullopt,
         false,
         {QStringLiteral("Allow microphone"), QStringLiteral("Allow paste access"),
          QStringLiteral("Input settings"), details}},
    };
    MainWindowHomeView& home = show(environment());
    HomeReadinessPanel& panel = home.readinessPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same home is kept for all cases, so the panel has to swap its buttons when the
        // permissions are synchronised.
        setPermissions(c.microphone, c.accessibility, c.inputMonitoring);
        ASSERT_TRUE(panel.isVisibleTo(&home));
        EXPECT_FALSE(home.recordButton().isVisibleTo(&home));
        EXPECT_EQ(home.heroCard().tint(), VLColor::primary());
        EXPECT_EQ(panel.stateIcon().symbol(), QStringLiteral("hand.raised.circle.fill"));
        // The list is compared as a whole, so the order of the buttons counts and no extra one may
        // appear.
        EXPECT_EQ(buttonTexts(panel.actionArea()), c.buttons);
        EXPECT_EQ(panel.statusCards().front()->accessibleName(),
                  QStringLiteral("Microphone: Needs access"));
    }
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-missing-permissions")));

    // Each button asks when the status was never decided, else opens the pane.
    press(panel.actionArea(), QStringLiteral("Allow paste access"));
    // The last case of the loop is still in force: paste access was never asked for, so this press
    // prompts instead of opening a pane.
    EXPECT_EQ(system->accessibilityPrompts, 1);
    // Asked now: the button turns into its settings form.
    ASSERT_NE(visibleButton(panel.actionArea(), QStringLiteral("Paste access settings")), nullptr);
    press(panel.actionArea(), QStringLiteral("Paste access settings"));
    press(panel.actionArea(), QStringLiteral("Input settings"));
    // One pane for paste access and one for input monitoring; the earlier prompt opened none.
    EXPECT_EQ(system->openedPanes.size(), 2);
    press(panel.actionArea(), QStringLiteral("Allow microphone"));
    // The microphone request is a coroutine, so its count is waited for instead of being read
    // straight after the press.
    EXPECT_TRUE(runEventLoopUntil([&] { return system->microphoneRequests == 1; }));
    press(panel.actionArea(), details);
    EXPECT_EQ(settingsTabs, std::vector{SettingsWindowTab::advanced});

    // Granting the microphone alone makes the home ready, with optional
    // upgrades: the record button on the brand tint, the badge asking for
    // attention while idle.
    setPermissions(MicrophoneAuthorization::authorized, false, false);
    // Only the microphone is required for recording. The two refused permissions no longer block
    // the home; they show in the tint, the badge and the subtitle.
    EXPECT_TRUE(home.recordButton().isVisibleTo(&home));
    EXPECT_FALSE(panel.isVisibleTo(&home));
    EXPECT_EQ(home.heroCard().tint(), VLColor::primary());
    EXPECT_EQ(home.statusBadge().presentation().tone, AppStatusTone::attention);
    EXPECT_EQ(home.recordButton().presentation().subtitle,
              QStringLiteral("Start here. Add keyboard access for the global hotkey."));
}

TEST_F(MainWindowHomeViewTest, WithoutASoundServerTheHomeNamesItAndOffersNoPermission) {
    const QString sentence = QStringLiteral(
        "The sound server is not running (PulseAudio or PipeWire): start it, then try again");
    MainWindowHomeView& home = show(environment());
    HomeReadinessPanel& panel = home.readinessPanel();
    // The other two permissions are granted, so the missing sound server is the only reason for
    // the panel.
    setPermissions(MicrophoneAuthorization::noSoundServer, true, true);
    ASSERT_TRUE(panel.isVisibleTo(&home));
    EXPECT_FALSE(home.recordButton().isVisibleTo(&home));
    const auto* headline = panel.findChild<QLabel*>(QStringLiteral("readinessHeadline"));
    const auto* detail = panel.findChild<QLabel*>(QStringLiteral("readinessDetail"));
    ASSERT_NE(headline, nullptr);
    ASSERT_NE(detail, nullptr);
    // The headline already says everything, so the detail line is hidden rather than repeating it.
    EXPECT_EQ(headline->text(), sentence);
    EXPECT_FALSE(detail->isVisibleTo(&home));
    EXPECT_TRUE(buttonTexts(panel.actionArea()).isEmpty());
    EXPECT_TRUE(panel.actionArea().explanation().isEmpty());
    EXPECT_EQ(panel.statusCards().front()->accessibleName(),
              QStringLiteral("Microphone: ") + sentence);
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-no-sound-server")));

    // Missing paste and keyboard access add no button either: the sound
    // server comes first.
    setPermissions(MicrophoneAuthorization::noSoundServer, false, false);
    // The label found earlier is read again, so the panel must update its labels in place and not
    // replace them.
    EXPECT_EQ(headline->text(), sentence);
    EXPECT_TRUE(buttonTexts(panel.actionArea()).isEmpty());

    // The server back, the home is ready again.
    setPermissions(MicrophoneAuthorization::authorized, true, true);
    EXPECT_TRUE(home.recordButton().isVisibleTo(&home));
    EXPECT_FALSE(panel.isVisibleTo(&home));
    // The home must not have asked for the microphone at any point, since a permission could not
    // have helped.
    EXPECT_EQ(system->microphoneRequests, 0);
}

TEST_F(MainWindowHomeViewTest, BalancedProfileDownloadsWithProgressAndSaysWhyItFailed) {
    // The fixture's cloud engine needs no model. A local one with an empty model folder brings up
    // the request for a download.
    state.setSelectedBackend(TranscriptionBackend::whisperLocal);
    const QString download = QStringLiteral("Download Balanced");
    MainWindowHomeView& home = show(environment());
    HomeReadinessPanel& panel = home.readinessPanel();
    ASSERT_TRUE(panel.isVisibleTo(&home));
    EXPECT_EQ(panel.stateIcon().symbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_EQ(buttonTexts(panel.actionArea()),
              (QStringList{download, QStringLiteral("Manage models")}));
    EXPECT_EQ(visibleButton(panel.actionArea(), download)->toolTip(),
              QStringLiteral("Download the recommended voice quality profile"));
    // The last status card is the one for the engine.
    EXPECT_EQ(panel.statusCards().back()->item().value, QStringLiteral("Whisper \u00B7 No model"));
    EXPECT_EQ(panel.statusCards().back()->item().tone, MainWindowTone::warning);
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-model-required")));

    press(panel.actionArea(), QStringLiteral("Manage models"));
    EXPECT_EQ(settingsTabs, std::vector{SettingsWindowTab::voiceSetup});

    // Pressed from the keyboard: the focus is on the button.
    visibleButton(panel.actionArea(), download)->setFocus();
    press(panel.actionArea(), download);
    // The balanced profile's preferred model.
    const QString target = QStringLiteral("ggml-large-v3-turbo-q5_0");
    // Both conditions are needed: the manager may report progress before the panel has replaced
    // its buttons with the bar.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return models->downloadProgress().value(target) > 0 &&
               panel.actionArea().progressBar() != nullptr;
    }));
    // Half the file has come; the rest waits at the hub's gate.
    EXPECT_TRUE(buttonTexts(panel.actionArea()).isEmpty());
    const auto* label = panel.actionArea().findChild<VLLabel*>(QStringLiteral("downloadLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Downloading Balanced..."));
    // The bar counts in thousandths, so a progress of 0.5 would stand at 500.
    EXPECT_EQ(panel.actionArea().progressBar()->value(),
              qRound(models->downloadProgress().value(target) * 1000));
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-model-downloading")));
    // The pressed button disappears during the download. Without a new holder, someone working
    // from the keyboard would lose their place.
    EXPECT_EQ(home.focusWidget(), panel.actionArea().progressBar())
        << "the progress holds the pressed button's focus";

    // The file is far smaller than the model: the manager refuses it, and
    // the failure is said under the button that was pressed, which has the
    // focus again.
    hub.open();
    ASSERT_TRUE(runEventLoopUntil([&] { return models->downloadError().has_value(); }));
    // The finished entry is cleared on the manual clock, so waiting alone would never end. Each
    // round of the wait advances it by one second.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(1s);
        return !models->downloadProgress().contains(target);
    }));
    EXPECT_EQ(buttonTexts(panel.actionArea()),
              (QStringList{download, QStringLiteral("Manage models")}));
    // The panel shows the manager's message word for word.
    EXPECT_EQ(panel.actionArea().downloadFailure(), *models->downloadError());
    EXPECT_TRUE(panel.actionArea().downloadFailure().startsWith(
        QStringLiteral("Downloaded model is too small")));
    // The button is looked up again, because the one pressed before may have been replaced.
    EXPECT_EQ(home.focusWidget(), visibleButton(panel.actionArea(), download));
}

// The hub answers 403: the home, where a new user who skipped the download
// lands, says so under "Download Balanced", keeps the focus there, and a
// second press tries again.
TEST_F(MainWindowHomeViewTest, ARefusedDownloadSaysWhyUnderItsButtonAndKeepsTheFocus) {
    dantrel::test::LoopbackModelHub refusing({});
    // This local hides the fixture's method of the same name, which is why the call below is
    // written `this->environment()`.
    WhisperModelManager::Environment environment;
    environment.defaults = harness.defaults;
    environment.modelsDirectory = folder.filePath(QStringLiteral("Models"));
    environment.modelHubBase = refusing.base("refused");
    environment.freeSpaceProbe = [](const QString&) -> std::optional<qint64> {
        return qint64{1} << 40;
    };
    environment.clock = &harness.clock;
    // The manager has to be exchanged before the view is built, since environment() passes on the
    // one in place at that moment.
    models = std::make_unique<WhisperModelManager>(environment);
    state.setSelectedBackend(TranscriptionBackend::whisperLocal);
    const QString download = QStringLiteral("Download Balanced");
    MainWindowHomeView& home = show(this->environment());
    HomeReadinessActionArea& area = home.readinessPanel().actionArea();
    EXPECT_TRUE(area.downloadFailure().isEmpty());

    const QString refusal =
        QStringLiteral("Download failed for Large V3 Turbo (Q5): server replied 403 Forbidden");
    // The second round shows that a refusal does not block the button and that a new press really
    // reaches the server.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QPushButton* button = visibleButton(area, download);
        ASSERT_NE(button, nullptr);
        button->setFocus();
        button->click();
        // A message left over from the first round would end this wait at once, with the count
        // below still at 1. The press therefore has to clear it.
        ASSERT_TRUE(runEventLoopUntil([&] { return !area.downloadFailure().isEmpty(); }));
        EXPECT_EQ(refusing.refusals(), attempt);
        EXPECT_EQ(area.downloadFailure(), refusal);
        EXPECT_EQ(buttonTexts(area), (QStringList{download, QStringLiteral("Manage models")}));
        EXPECT_EQ(home.focusWidget(), visibleButton(area, download));
    }
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-model-download-refused")));

    // A model the user put into the folder meanwhile is taken in at the
    // next press, without a fetch, and the home is ready.
    // (Its size and ggml magic are what a download checks; sparse, it
    // takes no room.)
    const WhisperModel target =
        *WhisperModelCatalog::model(HomeReadinessActionArea::downloadTargetID());
    // The file goes exactly where the manager would have stored its own download.
    QFile placed(models->modelPath(target));
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.write("lmgg", 4);
    // Resizing extends the file to the catalogue's size without writing the rest, so the length is
    // right after only four written bytes.
    ASSERT_TRUE(placed.resize(target.sizeBytes));
    placed.close();
    press(area, download);
    // Still two refusals from the two rounds above, so this press did not ask the server again.
    EXPECT_EQ(refusing.refusals(), 2);
    EXPECT_TRUE(runEventLoopUntil([&] { return home.recordButton().isVisibleTo(&home); }));
}

TEST_F(MainWindowHomeViewTest, AModelThatWouldNotLoadOffersDownloadAgainForThatModel) {
    state.setSelectedBackend(TranscriptionBackend::whisperLocal);
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    // Opening a QFile for writing creates the file but not its folders.
    QDir().mkpath(models->modelsDirectory());
    QFile file(models->modelsDirectory() + QLatin1Char('/') + small.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file full of one repeated byte is present on disk but cannot be loaded as a model.
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    models->loadAvailableModels();
    // The rescan before this makes the manager aware of the file; the failed load is what marks
    // the model as damaged. The home is shown only afterwards and so starts from that mark.
    EXPECT_THROW(dantrel::test::runTask(models->loadModel(small)), WhisperError);
    ASSERT_TRUE(models->isDamaged(small));

    MainWindowHomeView& home = show(environment());
    HomeReadinessPanel& panel = home.readinessPanel();
    ASSERT_TRUE(panel.isVisibleTo(&home));
    EXPECT_FALSE(home.recordButton().isVisibleTo(&home));
    EXPECT_EQ(home.workspaceReadiness().headline, QStringLiteral("Small would not load"));
    // The one fix replaces the damaged file; nothing offers a first download.
    EXPECT_EQ(buttonTexts(panel.actionArea()),
              (QStringList{QStringLiteral("Download again"), QStringLiteral("Manage models")}));
    EXPECT_TRUE(panel.actionArea().explanation().isEmpty());
    EXPECT_EQ(panel.statusCards().back()->item().value, QStringLiteral("Whisper \u00B7 Damaged"));
    // Three window widths, each with a picture named after it, such as home-model-damaged-600.
    for (const QSize size : {QSize(600, 560), QSize(860, 720), QSize(1200, 860)}) {
        home.resize(size);
        EXPECT_TRUE(saveHome(home, QStringLiteral("home-model-damaged-%1").arg(size.width())));
    }

    press(panel.actionArea(), QStringLiteral("Download again"));
    // The progress is looked up under the damaged model's id, so a download of the recommended
    // model instead would not satisfy the wait.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return models->downloadProgress().value(small.id) > 0 &&
               panel.actionArea().progressBar() != nullptr;
    }));
    EXPECT_EQ(home.workspaceReadiness().headline, QStringLiteral("Downloading Small…"));
    EXPECT_TRUE(buttonTexts(panel.actionArea()).isEmpty());

    // The hub's file is no model: the damaged one stays, and so does its fix.
    hub.open();
    // Opening the gate lets the transfer run to its end. The clock is advanced within the wait
    // because the progress entry is removed on manual time.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(1s);
        return !models->downloadProgress().contains(small.id);
    }));
    // A rejected download must not clear the mark, or the home would offer recording with a file
    // that still does not load.
    EXPECT_TRUE(models->isDamaged(small));
    EXPECT_EQ(buttonTexts(panel.actionArea()),
              (QStringList{QStringLiteral("Download again"), QStringLiteral("Manage models")}));
}

TEST_F(MainWindowHomeViewTest, DamagedLibraryAsksForRepair) {
    // A folder of its own below the temporary one keeps this library apart from the harness's
    // history.
    const std::filesystem::path support = folder.filePath(QStringLiteral("Damaged")).toStdString();
    const VelmoraDataLocations locations =
        VelmoraDataLocations::make(support, FileOperations::standard());
    std::filesystem::create_directories(locations.historyStoreURL.parent_path());
    QFile damaged(QString::fromStdString(locations.historyStoreURL.string()));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The store's file exists but holds no database, which is different from a missing file, the
    // normal case of a first start.
    damaged.write(QByteArray(4096, '\x5a'));
    damaged.close();
    TranscriptionHistoryManager::Dependencies dependencies{.clock = harness.clock};
    dependencies.fileOperations = FileOperations::standard();
    dependencies.retainedRecordingStore = harness.retained;
    dependencies.dataLocations = locations;
    // The callback does nothing, as this test learns no corrections.
    dependencies.learnCorrection = [](const QString&, const QString&) {
    };
    TranscriptionHistoryManager library(std::move(dependencies));
    // The damage is found while the manager is being built, so the message is there before the
    // home is shown.
    ASSERT_TRUE(library.persistenceIssueMessage().has_value());

    MainWindowHomeView& home = show(environment(installedCopy(), &library));
    HomeReadinessPanel& panel = home.readinessPanel();
    ASSERT_TRUE(panel.isVisibleTo(&home));
    EXPECT_EQ(panel.stateIcon().symbol(), QStringLiteral("externaldrive.badge.exclamationmark"));
    EXPECT_EQ(
        panel.actionArea().explanation(),
        QStringLiteral("Your saved Transcripts need repair before Dantrel can safely keep new "
                       "transcriptions across restarts."));
    EXPECT_EQ(buttonTexts(panel.actionArea()),
              (QStringList{QStringLiteral("Open Transcripts"), QStringLiteral("Open Settings")}));
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-library-recovery")));
    press(panel.actionArea(), QStringLiteral("Open Transcripts"));
    press(panel.actionArea(), QStringLiteral("Open Settings"));
    // The two buttons go separate ways: one switches the main window's tab, the other opens the
    // settings.
    EXPECT_EQ(tabs, std::vector{MainWindowTab::history});
    EXPECT_EQ(settingsTabs, std::vector{SettingsWindowTab::advanced});
}

TEST_F(MainWindowHomeViewTest, EveryPlaceTheProgramRunsFromShowsTheRecordButton) {
    // A build folder, a copy in the user's home and one under /opt: where the program lies must
    // not decide whether it can record.
    const QString places[] = {folder.filePath(QStringLiteral("build/dantrel")),
                              QDir::homePath() + QStringLiteral("/.local/bin/dantrel"),
                              QStringLiteral("/opt/dantrel/bin/dantrel")};
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        // No signature is given here, unlike in the next test, so the place alone raises no
        // warning.
        MainWindowHomeView& home = show(environment(AppInstallContext(place, QDir::homePath())));
        EXPECT_TRUE(home.recordButton().isVisibleTo(&home));
        EXPECT_FALSE(home.readinessPanel().isVisibleTo(&home));
        if (place == places[0]) {
            EXPECT_TRUE(saveHome(home, QStringLiteral("home-build-folder")));
        }
    }
}

// Only a signature a caller gives can still make a copy unstable.
TEST_F(MainWindowHomeViewTest, AnUnstableCopyIsRevealedThroughTheFileManager) {
    const QString build = folder.filePath(QStringLiteral("build/dantrel"));
    QDir().mkpath(QFileInfo(build).path());
    // Opening for writing creates an empty file, and the temporary QFile closes it again at the
    // end of the statement. The reveal needs a path that exists.
    QFile(build).open(QIODevice::WriteOnly);
    test::FakeFileManager fileManager;
    // Without its name on the bus the fake would receive no calls, and the waits below would only
    // time out.
    ASSERT_TRUE(fileManager.isRegistered());
    MainWindowHomeView::Environment settings =
        environment(AppInstallContext(build, QDir::homePath(), CodeSignatureStability::adHoc()));
    // The home's reveals are directed to the fake by its service name, so the desktop's real file
    // manager is not involved.
    settings.desktop = test::fileManagerDesktop({.service = fileManager.serviceName()});
    MainWindowHomeView& home = show(std::move(settings));
    HomeReadinessPanel& panel = home.readinessPanel();
    ASSERT_TRUE(panel.isVisibleTo(&home));
    EXPECT_EQ(panel.stateIcon().symbol(), QStringLiteral("shippingbox.circle.fill"));
    EXPECT_TRUE(panel.actionArea().explanation().endsWith(
        QStringLiteral("reliable daily-driver path for Linux permissions.")));
    QPushButton* installed =
        visibleButton(panel.actionArea(), QStringLiteral("Reveal installed app"));
    QPushButton* current =
        visibleButton(panel.actionArea(), QStringLiteral("Reveal current build"));
    ASSERT_NE(installed, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(installed->toolTip(),
              QStringLiteral("Show the installed Dantrel app in the file manager"));
    EXPECT_EQ(current->toolTip(), QStringLiteral("Show this debug build in the file manager"));
    EXPECT_TRUE(saveHome(home, QStringLiteral("home-install-warning")));

    // The file manager is given URIs, not paths. In the fully encoded form a space in the path,
    // for example, becomes %20.
    const auto uri = [](const QString& path) {
        return QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)};
    };
    press(panel.actionArea(), QStringLiteral("Reveal current build"));
    // The request travels over the bus, so its arrival is waited for.
    ASSERT_TRUE(runEventLoopUntil([&] { return fileManager.shownItems().size() == 1; }));
    EXPECT_EQ(fileManager.shownItems().back(), uri(build));
    // No installed copy: the running build instead.
    press(panel.actionArea(), QStringLiteral("Reveal installed app"));
    // The fixture's installed path names a file that does not exist, so this second request shows
    // the same build as the first.
    ASSERT_TRUE(runEventLoopUntil([&] { return fileManager.shownItems().size() == 2; }));
    EXPECT_EQ(fileManager.shownItems().back(), uri(build));
}

TEST_F(MainWindowHomeViewTest, InstalledCopyIsRevealedAndAMissingFileManagerFallsBack) {
    const QString build = folder.filePath(QStringLiteral("build/dantrel"));
    const QString installedApp = folder.filePath(QStringLiteral("usr/bin/dantrel"));
    // Both files exist this time, so the first reveal has an installed copy to show and no reason
    // to fall back to the build.
    for (const QString& file : {build, installedApp}) {
        QDir().mkpath(QFileInfo(file).path());
        QFile(file).open(QIODevice::WriteOnly);
    }
    test::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.isRegistered());
    MainWindowHomeView::Environment settings =
        environment(AppInstallContext(build, QDir::homePath(), CodeSignatureStability::adHoc()));
    settings.desktop = test::fileManagerDesktop({.service = fileManager.serviceName()});
    settings.installedAppPath = installedApp;
    MainWindowHomeView& home = show(std::move(settings));
    // Called directly on the view, since here the choice of the file matters and not the button.
    home.revealInstalledApp();
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.shownItems().isEmpty(); }));
    EXPECT_EQ(fileManager.shownItems().back(),
              QStringList{QUrl::fromLocalFile(installedApp).toString(QUrl::FullyEncoded)});

    // Nobody answers on the bus: the folder opener gets the build's folder,
    // and the window never waits for it.
    const QString record = folder.filePath(QStringLiteral("opened.txt"));
    const QString opener = folder.filePath(QStringLiteral("opener.sh"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its first argument to the record file without a newline. arg() replaces
    // only %1, so the %s meant for printf and the shell's $1 come through unchanged.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
    script.close();
    // The script needs the execute permission, or it could not be started as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    MainWindowHomeView::Environment fallback =
        environment(AppInstallContext(build, QDir::homePath(), CodeSignatureStability::adHoc()));
    // Nobody owns this service name, so the call on the bus fails and the opener has to take over.
    fallback.desktop = test::fileManagerDesktop(
        {.service = QStringLiteral("org.dantrel.test.NoFileManager"), .folderOpener = opener});
    MainWindowHomeView& other = show(std::move(fallback));
    press(other.readinessPanel().actionArea(), QStringLiteral("Reveal current build"));
    // The shell creates the file empty before printf fills it, so the wait looks at the size and
    // not at mere existence.
    ASSERT_TRUE(runEventLoopUntil([&] { return QFileInfo(record).size() > 0; }));
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The opener receives the folder that holds the build, not the build itself.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QFileInfo(build).path());
}

TEST_F(MainWindowHomeViewTest, ColumnFollowsTheWidthRuleAndLongValuesStayOnOneLine) {
    MainWindowHomeView& home = show(environment());
    // Pairs of window and column width. Below 1100 the margins take 64 (1099 gives 1035), from
    // 1100 on 96 (1100 gives 1004), and the result is kept between 320 and 1120. So 383 - 64 = 319
    // becomes 320, and 1600 stops at 1120.
    const std::pair<int, double> widths[] = {
        {300, 320}, {383, 320}, {1099, 1035}, {1100, 1004}, {1216, 1120}, {1600, 1120},
    };
    for (const auto& [available, column] : widths) {
        home.resize(available, 600);
        EXPECT_EQ(home.columnWidth(), column) << available;
    }

    home.resize(860, 720);
    // A local engine without a model brings up the readiness panel, which holds the engine card
    // measured below.
    state.setSelectedBackend(TranscriptionBackend::whisperLocal);
    HomeStatusCard& engine = *home.readinessPanel().statusCards().back();
    // A thousand wide letters do not fit into any of the columns above, so the value has to be
    // shortened.
    const QString longName(1000, QLatin1Char('m'));
    engine.setItem({QStringLiteral("Engine"), QStringLiteral("Whisper \u00B7 ") + longName,
                    QStringLiteral("waveform.path.ecg"), MainWindowTone::warning});
    // The label can only be measured after the layout has given the card its width.
    ASSERT_TRUE(runEventLoopUntil([&] { return engine.width() > 0 && engine.isVisible(); }));
    // The shortening is for the eye only; a screen reader still gets the whole value.
    EXPECT_EQ(engine.accessibleName(), QStringLiteral("Engine: Whisper \u00B7 ") + longName);
    EXPECT_TRUE(engine.valueLabel().isElided());
    // U+2026 is the ellipsis character, so the text is cut at its end and the beginning stays
    // readable.
    EXPECT_TRUE(engine.valueLabel().displayedText().endsWith(QChar(0x2026)));
    EXPECT_LE(engine.valueLabel().width(), engine.width());
    // One line of text plus two pixels of allowance; a wrapped value would need at least twice the
    // height of the font.
    EXPECT_LE(engine.valueLabel().height(), engine.valueLabel().fontMetrics().height() + 2);
    // The long value must not push the panel out beyond its column either.
    EXPECT_LE(home.readinessPanel().width(), static_cast<int>(home.columnWidth()));
}

} // namespace mainWindowHomeViewTests
} // namespace
} // namespace velmora
