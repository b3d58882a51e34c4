// A dictation whose selected Whisper model's file was damaged after it last
// loaded, through the program as its composition root builds it: the real
// whisper engine fails to load the file, and the failure reads the same in
// the pill, the transcripts row and detail, and the home; the pill's action
// lands on the model's row in Setup, marked as one that would not load, with
// Download again and Delete. The file's path stays folded away. From then on
// no profile is ready with the model and the hotkey records nothing: the
// start is refused in the same words, with the same way to the row; once a
// good file is back, the next start records and loads it, with no relaunch.

#include "App/AppDelegateTestLaunch.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/Home/HomeLastFailureCard.h"
#include "Velmora/Views/MainWindowView.h"
#include "Velmora/Views/RecordingPill/RecordingPillErrorContent.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "Velmora/Views/Settings/SetupWorkspaceView.h"
#include "Velmora/Views/Settings/Speech/LocalModelProfileCard.h"
#include "Velmora/Views/Settings/Speech/ModelRow.h"
#include "Velmora/Views/Settings/Speech/ModelSettingsView.h"
#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/TranscriptDetailView.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Presentation/EngineFailureTable.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateManager.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

namespace velmora {
namespace programDamagedModelEndToEndTests {

using dantrel::test::runEventLoopUntil;

constexpr auto sentence = "The Small model could not be loaded.";

// The program launched as a user who finished onboarding, with a Small
// model file that is only a garbage header, selected.
class ProgramDamagedModelEndToEndTest : public testing::Test {
protected:
    void launch() {
        harness.placeModel(small.id);
        harness.rescan();
        harness.modelManager->selectModel(small);
        harness.defaults->setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
        harness.defaults->setString(QString(AppPreferencesKeys::onboardedProductSeries),
                                    QStringLiteral("1.0"));
        delegate = test::launchAppDelegate(harness, watchFolder, updates, [] {});
        // The launch loads the file while it still works; once the model is
        // unloaded, the file on disk is damaged, so only the next take
        // finds out.
        WhisperModelManager& models = *harness.modelManager;
        ASSERT_TRUE(runEventLoopUntil([&] { return models.isModelLoaded(); }));
        ASSERT_TRUE(runEventLoopUntil([&] {
            harness.clock.advance(ServiceInitialValues::WhisperModelManager::autoUnloadDelay);
            return !models.isModelLoaded();
        }));
        harness.placeBrokenModel(small.id);
        ASSERT_FALSE(models.isDamaged(small));
    }

    // One second of a tone from the scripted microphone, as one dictation
    // that ends in a failure.
    void dictate() {
        record();
        ASSERT_TRUE(runEventLoopUntil([&] {
            return delegate->appState().recordingState().stateCase() == RecordingState::Case::error;
        }));
    }

    void record() {
        AppState& state = delegate->appState();
        QList<float> samples(AudioCaptureManager::tapBufferFrames);
        for (qsizetype index = 0; index < samples.size(); ++index) {
            samples[index] =
                0.4F *
                static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * double(index) / 48000));
        }
        delegate->toggleRecording();
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state.recordingState() == RecordingState::recording(); }));
        for (int buffer = 0; buffer < 48000 / AudioCaptureManager::tapBufferFrames; ++buffer) {
            harness.hardware->deliver(AudioPCMBuffer::fromChannels(48000, {samples}));
        }
        harness.drainCapture();
        delegate->toggleRecording();
    }

    // Wholly within the scroll area's viewport, not under what stands above
    // it.
    static bool inView(const QWidget& widget, const QScrollArea& area) {
        const QWidget* viewport = area.viewport();
        return viewport->rect().contains(QRect(widget.mapTo(viewport, QPoint()), widget.size()));
    }

    QWidget& mainWindow() const {
        QWidget* window = nullptr;
        EXPECT_TRUE(runEventLoopUntil([&] {
            window = delegate->windowCoordinator().mainWindow();
            return window != nullptr && window->isVisible();
        }));
        return *window;
    }

    template <typename Widget>
    static Widget* shown(const QWidget& within, const QString& name = QString()) {
        for (Widget* widget : within.findChildren<Widget*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // No visible text within the widget holds the model file's path.
    void expectNoPathShown(const QWidget& within) const {
        for (const QLabel* label : within.findChildren<QLabel*>()) {
            if (label->isVisible()) {
                EXPECT_FALSE(label->text().contains(modelFile()))
                    << label->objectName().toStdString();
            }
        }
    }

    QString modelFile() const {
        return harness.folder.filePath(QStringLiteral("Models/") + small.name);
    }

    void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            harness.clock.advance(std::chrono::seconds(2));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    const test::DesignSystemScope design;
    test::AppStateHarness harness;
    WatchFolderManager watchFolder{harness.defaults, harness.clock, &WatchFolderManager::systemNow,
                                   FileOperations::standard()};
    BootTimeClock updatesClock;
    UpdateManager updates{updatesClock, harness.defaults};
    test::LaunchedAppDelegate delegate;
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
};

TEST_F(ProgramDamagedModelEndToEndTest, TheFailureReadsTheSameEverywhereAndLeadsToTheModelsRow) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    launch();
    RecordingPillWindowController* pillController = delegate->pillWindowController();
    ASSERT_NE(pillController, nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return pillController->window() != nullptr; }));
    dictate();

    // The pill.
    RecordingPillErrorContent* card = pillController->window()->errorContent();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->message()->fullText(), sentence);
    ASSERT_TRUE(card->recoveryButton()->isVisibleTo(card));
    EXPECT_EQ(card->recoveryButton()->text(), "Open Dictation Settings");
    EXPECT_TRUE(dantrel::test::saveScreenshot(*pillController->window(),
                                              QStringLiteral("program-damaged-model-pill")));

    // The home keeps the failure with its action.
    delegate->showMainWindow(MainWindowTab::home);
    QWidget& window = mainWindow();
    window.resize(1100, 750);
    settle();
    auto* home = shown<HomeLastFailureCard>(window, QStringLiteral("homeLastFailureCard"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->message().text(), sentence);
    EXPECT_EQ(home->recoveryButton().text(), "Open Dictation Settings");
    expectNoPathShown(window);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("program-damaged-model-home")));

    // The transcripts row, then its detail.
    auto* view = window.findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    view->navigationEnvironment().navigateToMainTab(MainWindowTab::history);
    settle();
    HistoryRow* row = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] { return (row = shown<HistoryRow>(window)) != nullptr; }));
    auto* revision = row->findChild<VLSymbolLabel*>(QStringLiteral("historyRowRevision"));
    ASSERT_NE(revision, nullptr);
    EXPECT_EQ(revision->text(), sentence);
    auto* rowAction = row->findChild<QPushButton*>(QStringLiteral("historyRowRecoveryButton"));
    ASSERT_NE(rowAction, nullptr);
    EXPECT_EQ(rowAction->text(), "Open Dictation Settings");
    expectNoPathShown(window);
    const QPointF point(row->width() - 4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, point, row->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, row->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &release);
    TranscriptDetailView* detail = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] {
        return (detail = shown<TranscriptDetailView>(
                    window, QStringLiteral("transcriptDetailSheet"))) != nullptr;
    }));
    settle();
    auto* failure =
        detail->findChild<VLSymbolLabel*>(QStringLiteral("transcriptDetailFailureMessage"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), sentence);
    // Under the date and the metadata line the failure's sentence comes
    // first; the engine's words (the path) stay folded away.
    expectNoPathShown(*detail);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*detail, QStringLiteral("program-damaged-model-detail")));
    auto* close = detail->findChild<QWidget*>(QStringLiteral("transcriptDetailCloseButton"));
    ASSERT_NE(close, nullptr);
    qobject_cast<QAbstractButton*>(close)->click();
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return shown<TranscriptDetailView>(window, "transcriptDetailSheet") == nullptr; }));

    // The pill's action lands on Small's row in Setup › Dictation.
    card->recoveryButton()->click();
    ModelRow* modelRow = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] {
        for (ModelRow* candidate : window.findChildren<ModelRow*>()) {
            if (candidate->isVisible() && candidate->model().id == small.id) {
                modelRow = candidate;
            }
        }
        return modelRow != nullptr && modelRow->isMarked();
    }));
    settle();
    EXPECT_EQ(modelRow->actionState(), ModelRow::ActionState::damaged);
    auto* note = modelRow->findChild<VLLabel*>(QStringLiteral("loadFailureNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Would not load");
    auto* again = modelRow->findChild<QPushButton*>(QStringLiteral("downloadAgainButton"));
    auto* remove = modelRow->findChild<QPushButton*>(QStringLiteral("deleteDamagedButton"));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(remove->isVisible());
    EXPECT_EQ(again->text(), "Download again");
    EXPECT_EQ(remove->text(), "Delete");
    // The row is in view, not below the fold.
    const QRect rowInWindow(modelRow->mapTo(&window, QPoint()), modelRow->size());
    EXPECT_TRUE(window.rect().intersects(rowInWindow));
    int marked = 0;
    for (ModelRow* candidate : window.findChildren<ModelRow*>()) {
        marked += candidate->isMarked() ? 1 : 0;
    }
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("program-damaged-model-setup-row")));

    // No profile is ready with the model, nor is one current.
    auto* page = shown<ModelSettingsView>(window);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedProfileLabel().text(), QStringLiteral("No profile selected"));
    for (const LocalModelProfileCard* profile : page->profileCards()) {
        SCOPED_TRACE(profile->profile().name.toStdString());
        EXPECT_FALSE(profile->statusSummary().startsWith(QStringLiteral("Ready with ")));
        EXPECT_NE(profile->footer(), LocalModelProfileCard::Footer::selected);
        EXPECT_NE(profile->footer(), LocalModelProfileCard::Footer::use);
    }
    const auto balancedCard = [&] {
        for (LocalModelProfileCard* profile : page->profileCards()) {
            if (profile->profile().id == LocalModelProfile::ID::balanced) {
                return profile;
            }
        }
        return static_cast<LocalModelProfileCard*>(nullptr);
    };
    ASSERT_NE(balancedCard(), nullptr);
    EXPECT_EQ(balancedCard()->statusSummary(), QStringLiteral("Small would not load"));
    // As it reads on the smallest screen.
    auto* setup = shown<SetupWorkspaceView>(window);
    ASSERT_NE(setup, nullptr);
    window.resize(800, 600);
    ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == QSize(800, 600); }));
    settle();
    setup->scrollArea().ensureWidgetVisible(&page->selectedProfileLabel());
    setup->scrollArea().ensureWidgetVisible(balancedCard());
    settle();
    EXPECT_TRUE(inView(*balancedCard(), setup->scrollArea()));
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        window, QStringLiteral("program-damaged-model-profiles-800x600")));
    window.resize(1100, 750);
    ASSERT_TRUE(runEventLoopUntil([&] { return window.size() == QSize(1100, 750); }));
    settle();

    // Now that the program knows the model would not load, the hotkey
    // records nothing: the start is refused in the same words.
    AppState& state = delegate->appState();
    state.setRecordingState(RecordingState::idle());
    const int records = static_cast<int>(harness.storedRecords().size());
    delegate->toggleRecording();
    ASSERT_EQ(state.recordingState(),
              RecordingState::error(EngineFailureTable::whisperModelNotLoaded(small)));
    ASSERT_TRUE(runEventLoopUntil([&] { return pillController->window()->isVisible(); }));
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Transcription Failed"));
    EXPECT_EQ(card->message()->fullText(), sentence);
    EXPECT_EQ(card->recoveryButton()->text(), "Open Dictation Settings");
    EXPECT_TRUE(card->retryButton()->isVisibleTo(card));
    settle();
    EXPECT_FALSE(harness.hardware->isRunning());
    EXPECT_EQ(static_cast<int>(harness.storedRecords().size()), records);

    // Its action too leads from the top of the page down to the row.
    setup->scrollArea().verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    ASSERT_FALSE(inView(*modelRow, setup->scrollArea()));
    card->recoveryButton()->click();
    // Until the scroll has come to rest (it eases past the row and back).
    const QScrollBar& bar = *setup->scrollArea().verticalScrollBar();
    int lastValue = -1;
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
        const bool rests = std::exchange(lastValue, bar.value()) == bar.value();
        return rests && inView(*modelRow, setup->scrollArea());
    }));
    EXPECT_TRUE(modelRow->isMarked());
    EXPECT_TRUE(
        modelRow->findChild<QPushButton*>(QStringLiteral("downloadAgainButton"))->isVisible());
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("program-damaged-model-refusal-row")));

    // A good file back in place is tried at the next start, with no
    // relaunch: the take records and the model loads.
    WhisperModelManager& models = *harness.modelManager;
    harness.placeModel(small.id);
    state.setRecordingState(RecordingState::idle());
    record();
    ASSERT_TRUE(runEventLoopUntil([&] {
        const RecordingState::Case now = state.recordingState().stateCase();
        return now == RecordingState::Case::complete || now == RecordingState::Case::error;
    }));
    if (const std::optional<RecordingFailure> failed = state.recordingState().failure()) {
        EXPECT_NE(failed->message(), sentence);
    }
    EXPECT_FALSE(models.isDamaged(small));
    EXPECT_EQ(models.loadedModelId(), small.id);
    settle();
    EXPECT_EQ(balancedCard()->statusSummary(), QStringLiteral("Ready with Small"));
    EXPECT_EQ(page->selectedProfileLabel().text(), QStringLiteral("Balanced"));
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("program-damaged-model-repaired")));
}

} // namespace programDamagedModelEndToEndTests
} // namespace velmora
