/*
 * Runs retranscription from end to end: the view hands a record and a target to a real application
 * state, whose engine transcribes the kept audio on its own thread and whose result arrives as a
 * new record in the library. A test adds its records, shows the view, starts a job and turns the
 * event loop until the view's mark for the running job is cleared or an alert is up. It then
 * compares the library, the selection and the rows with what they were. The cases are a job that
 * works, a retry of a failed record and a job refused for want of audio.
 */
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Transcripts/HistoryRecordList.h"
#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/HistoryView.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

// The workspace over a real application state: its library, its engines
// (generated Whisper models) and its failure handling.
class HistoryViewRetranscriptionTest : public testing::Test {
protected:
    // The order matters: the model files are put in place, the rescan finds them, base is
    // selected, and then the state is built over that selection. With base selected, tiny remains
    // as a different model for the tests to retranscribe with.
    HistoryViewRetranscriptionTest() {
        harness.placeModel(QStringLiteral("ggml-base"));
        harness.placeModel(QStringLiteral("ggml-tiny"));
        harness.rescan();
        for (const WhisperModel& model : harness.modelManager->downloadedModels()) {
            if (model.id == QStringLiteral("ggml-base")) {
                harness.modelManager->selectModel(model);
            }
        }
        harness.makeState();
        test::AppStateHarness::settle();
    }
    // The view's callbacks hold raw pointers to the state and the manager inside the harness, so
    // the view has to go first. Declaring it as the last member gives the same order.
    ~HistoryViewRetranscriptionTest() override { view.reset(); }

    // Without keepAudio the record has no audio reference, which is how a test gets a record that
    // cannot be transcribed again. The tone is 2 seconds long, like the stored duration. value()
    // throws if the library gives no record back, which ends the test there.
    TranscriptionRecord addRecord(const QString& text, bool keepAudio,
                                  TranscriptQualityState quality = TranscriptQualityState::good) {
        std::optional<QString> audio;
        if (keepAudio) {
            audio = harness.retained->retainRecording(
                harness.toneFile(QStringLiteral("kept.wav"), 2.0));
        }
        return harness.history
            ->addRecord(text, std::nullopt, QStringLiteral("en"), 2.0, QStringLiteral("OpenAI"),
                        QStringLiteral("whisper-1"), audio, quality, std::nullopt, std::nullopt,
                        std::nullopt, false, harness.wallClock())
            .value();
    }
    // The environment is moved into the view and outlives this function, so the callbacks capture
    // plain pointers by value, not references to locals. They stay valid because the harness
    // outlives the view.
    HistoryView& showView() {
        AppState* state = harness.state.get();
        TranscriptionHistoryManager* manager = harness.history.get();
        HistoryView::Environment environment{
            .historyManager = *manager,
            .historyShortcutStore = historyShortcuts,
            .interfaceShortcutStore = interfaceShortcuts,
            .clock = harness.clock,
        };
        environment.desktop = DesktopActions::standard();
        // The result is itself a function from a record to its targets, so one reading of the
        // state can serve many rows.
        environment.retranscriptionTargets = [state] {
            return state->historyRetranscriptionTargetsAsNow();
        };
        environment.retranscribeRecord = [state, manager](TranscriptionRecord record,
                                                          HistoryRetranscriptionTarget target) {
            return state->retranscribeHistoryRecord(std::move(record), std::move(target), *manager);
        };
        view = std::make_unique<HistoryView>(std::move(environment));
        view->resize(1000, 700);
        view->show();
        runEventLoopUntil([this] { return view->isVisible(); });
        return *view;
    }
    // Picks the target from those the state offers for the record, so a test cannot start a job
    // that the application would not offer. ADD_FAILURE marks the test as failed but does not stop
    // it; the ASSERT macros cannot be used here, as they need a function that returns void.
    HistoryRetranscriptionTarget tinyTarget(const TranscriptionRecord& record) const {
        for (const HistoryRetranscriptionTarget& target :
             harness.state->availableHistoryRetranscriptionTargets(record)) {
            if (target.modelIdentifier == QStringLiteral("ggml-tiny")) {
                return target;
            }
        }
        ADD_FAILURE() << "no Tiny target";
        return {};
    }

    const test::DesignSystemScope design;
    // Declared ahead of the two shortcut stores, whose initializers build their file paths from
    // harness.folder. Moving it below them would read it before it is constructed.
    test::AppStateHarness harness;
    HistoryShortcutStore historyShortcuts{
        std::make_shared<UserDefaultsStore>(harness.folder.filePath("history-shortcuts.json")),
        QStringLiteral("historyShortcuts")};
    InterfaceShortcutStore interfaceShortcuts{
        std::make_shared<UserDefaultsStore>(harness.folder.filePath("interface-shortcuts.json")),
        QStringLiteral("interfaceShortcuts")};
    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryViewRetranscriptionTest, TheStatesJobRunsAloneAndItsRecordIsSelected) {
    const TranscriptionRecord other = addRecord(QStringLiteral("other words"), true);
    const TranscriptionRecord source = addRecord(QStringLiteral("old words"), true);
    HistoryView& workspace = showView();

    // The mark is set before the call returns. No event loop turn comes between the two calls, so
    // the second one is sure to meet a job that is still marked as running.
    workspace.retranscribe(source, tinyTarget(source));
    ASSERT_EQ(workspace.retranscribingRecordID(), source.id);
    // The engine works on its own thread; meanwhile nothing else starts.
    workspace.retranscribe(other, tinyTarget(other));
    EXPECT_EQ(workspace.retranscribingRecordID(), source.id);

    // The engine really runs, so the limit is generous; the wait ends as soon as the mark is
    // cleared.
    ASSERT_TRUE(runEventLoopUntil([&] { return !workspace.retranscribingRecordID(); },
                                  std::chrono::seconds(120)));
    const QList<TranscriptionRecord> stored = harness.storedRecords();
    // The two added records and the one made by the job. A finished job for `other` would have
    // added a fourth.
    ASSERT_EQ(stored.size(), 3);
    // The view selects the new record when the job ends, so the selection is the way to find it;
    // derivedFromRecordID then ties it to its source.
    const std::optional<TranscriptionRecord> derived =
        harness.history->record(workspace.selectedRecordID().value());
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->derivedFromRecordID, source.id);
    // The kept audio is a plain tone, so this text comes from the generated model and not from
    // speech.
    EXPECT_EQ(derived->text, QStringLiteral("Hello."));
    EXPECT_EQ(workspace.findChild<QMessageBox*>(QStringLiteral("transcriptsActionFailedAlert")),
              nullptr);
}

// A failed record keeps its audio and its failure: its row offers the retry
// for as long as the record is there, also after a retry made a new record
// from the same audio.
TEST_F(HistoryViewRetranscriptionTest, AFailedRecordOffersItsRetryAlsoAfterARetryWorked) {
    const std::optional<QString> audio =
        harness.retained->retainRecording(harness.toneFile(QStringLiteral("kept.wav"), 2.0));
    ASSERT_TRUE(audio);
    const TranscriptionRecord failed =
        harness.history
            ->addFailedRecord(QStringLiteral("Transcription failed: The engine stopped."),
                              std::nullopt, 2.0, QStringLiteral("Whisper"),
                              QStringLiteral("ggml-base"), audio, std::nullopt, harness.wallClock())
            .value();
    HistoryView& workspace = showView();
    // Searches again on each call, so that no row pointer is kept across a change of the library
    // that may replace the row. Hidden rows are passed over.
    const auto rowOf = [&]() -> HistoryRow* {
        for (HistoryRow* row : workspace.findChildren<HistoryRow*>()) {
            if (row->inputs().record.id == failed.id && row->isVisible()) {
                return row;
            }
        }
        return nullptr;
    };
    // What the row offers once the pointer is over it: its badges, and the
    // retry menu's targets (none: no retry menu).
    struct Offer {
        QStringList badges;
        std::optional<QStringList> retryTargets;
        bool offersCopy = false;
    };
    // Waits for the row, sends it an enter event and reads what it then offers; empty if the row
    // does not appear. The event goes straight to the row, so the real pointer's position does not
    // matter.
    const auto hoveredOffer = [&](const QString& screenshot) -> std::optional<Offer> {
        HistoryRow* row = nullptr;
        if (!runEventLoopUntil([&] { return (row = rowOf()) != nullptr; })) {
            return std::nullopt;
        }
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(row, &enter);
        Offer offer;
        for (const VLSymbolLabel* label :
             row->findChildren<VLSymbolLabel*>(QStringLiteral("metadataBadge"))) {
            offer.badges.append(label->text());
        }
        // isVisibleTo(row) asks whether the button is hidden within its row, whatever the state of
        // the window around it.
        if (const auto* retry = row->findChild<QToolButton*>(QStringLiteral("historyRowRetryMenu"));
            retry != nullptr && retry->isVisibleTo(row) && retry->menu() != nullptr) {
            QStringList targets;
            for (const QAction* action : retry->menu()->actions()) {
                targets.append(action->text());
            }
            offer.retryTargets = targets;
        }
        offer.offersCopy =
            row->findChild<QPushButton*>(QStringLiteral("historyRowCopyButton")) != nullptr;
        // EXPECT and not ASSERT, because this lambda returns a value.
        EXPECT_TRUE(dantrel::test::saveScreenshot(*row, screenshot));
        return offer;
    };

    const std::optional<Offer> before = hoveredOffer(QStringLiteral("history-row-retryable"));
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->badges.contains(QStringLiteral("Retryable")));
    ASSERT_TRUE(before->retryTargets);
    EXPECT_TRUE(before->retryTargets->contains(tinyTarget(failed).displayName()));
    // A failed record has no transcript to copy.
    EXPECT_FALSE(before->offersCopy);

    workspace.retranscribe(failed, tinyTarget(failed));
    ASSERT_TRUE(runEventLoopUntil([&] { return !workspace.retranscribingRecordID(); },
                                  std::chrono::seconds(120)));
    // The failed record and the one made from its audio. The retry adds a record and leaves the
    // failed one's quality as it was.
    ASSERT_EQ(harness.storedRecords().size(), 2);
    EXPECT_EQ(harness.history->record(failed.id)->qualityState(),
              TranscriptQualityState::processingFailed);

    const std::optional<Offer> after =
        hoveredOffer(QStringLiteral("history-row-retryable-after-retry"));
    ASSERT_TRUE(after);
    // Compared with the earlier offer and not with a fixed list, so the check is that the retry
    // changed nothing, whatever models the state offers.
    EXPECT_EQ(after->badges, before->badges);
    EXPECT_EQ(after->retryTargets, before->retryTargets);
    EXPECT_FALSE(after->offersCopy);
}

// The target is offered even though the record has no audio; the refusal comes from the state once
// the job is asked for, and the view has to show it.
TEST_F(HistoryViewRetranscriptionTest, TheStatesFailureIsShownAndTheMarkCleared) {
    const TranscriptionRecord silent = addRecord(QStringLiteral("no audio kept"), false);
    HistoryView& workspace = showView();
    workspace.retranscribe(silent, tinyTarget(silent));
    QMessageBox* alert = nullptr;
    // The alert has to exist and be on screen, and the pointer from the last poll is used below.
    ASSERT_TRUE(runEventLoopUntil([&] {
        alert = workspace.findChild<QMessageBox*>(QStringLiteral("transcriptsActionFailedAlert"));
        return alert != nullptr && alert->isVisible();
    }));
    EXPECT_EQ(alert->text(), QStringLiteral("Dantrel couldn't retranscribe this recording: This "
                                            "Library item no longer has playable audio."));
    // A mark left standing would keep later jobs from starting, as a running job does. The single
    // stored record shows that nothing was derived.
    EXPECT_EQ(workspace.retranscribingRecordID(), std::nullopt);
    EXPECT_EQ(harness.storedRecords().size(), 1);
}

} // namespace
} // namespace velmora
