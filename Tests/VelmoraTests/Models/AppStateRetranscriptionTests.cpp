/*
 * Checks how a stored library item can be transcribed again: which targets are offered, what a
 * successful run stores, and where a failure is shown. The fixture fakes downloaded models and
 * keeps the audio of a record, then the tests ask AppState for targets and pass one back to
 * retranscribeHistoryRecord together with the harness history. The state exists only once
 * useTwoModels has run, so model files, the active model and provider keys are put in place around
 * that call and before targets are asked for.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace appStateRetranscriptionTests {

using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using Backend = HistoryRetranscriptionBackend;

const QString base = QStringLiteral("ggml-base");
const QString tiny = QStringLiteral("ggml-tiny");

class AppStateRetranscriptionTest : public testing::Test {
protected:
    // Dereferences the harness pointer, so makeState must have run first; here useTwoModels does
    // that.
    AppState& state() { return *harness_.state; }

    // Both generated models downloaded, Base active.
    void useTwoModels() {
        // The files must be placed before the rescan, because the loop below picks Base out of the
        // models the manager then reports as downloaded. Selecting it before makeState means the
        // state starts with Base already active.
        harness_.placeModel(base);
        harness_.placeModel(tiny);
        harness_.rescan();
        for (const WhisperModel& model : harness_.modelManager->downloadedModels()) {
            if (model.id == base) {
                harness_.modelManager->selectModel(model);
            }
        }
        harness_.makeState();
        test::AppStateHarness::settle();
    }

    // A library item made by a cloud engine whose audio is kept.
    TranscriptionRecord recordWithAudio(bool keepAudio = true) {
        // Left empty when keepAudio is false, which gives a record that is complete except for its
        // audio.
        std::optional<QString> audio;
        if (keepAudio) {
            audio = harness_.retained->retainRecording(
                harness_.toneFile(QStringLiteral("kept.wav"), 2.0));
        }
        // The engine name and model identifier matter here: the first test expects exactly the
        // OpenAI whisper-1 target to be marked as the same as this record.
        const std::optional<TranscriptionRecord> record = harness_.history->addRecord(
            QStringLiteral("old words"), std::nullopt, QStringLiteral("en"), 2.0,
            QStringLiteral("OpenAI"), QStringLiteral("whisper-1"), audio,
            TranscriptQualityState::good, std::nullopt, std::nullopt, std::nullopt, false,
            harness_.wallClock());
        EXPECT_TRUE(record);
        return *record;
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateRetranscriptionTest, OffersDownloadedModelsThenEveryModelOfEachKeyedProvider) {
    harness_.storeKey(CloudProvider::openAI);
    harness_.storeKey(CloudProvider::groq);
    useTwoModels();
    const QList<HistoryRetranscriptionTarget> targets =
        state().availableHistoryRetranscriptionTargets(recordWithAudio());

    // Order is part of the check: local models first, the active one leading, then OpenAI, then
    // Groq. The cloud lists come from availableModels, so a change to a provider's models needs no
    // edit here.
    std::vector<std::pair<Backend, QString>> expected{{Backend::local, base},
                                                      {Backend::local, tiny}};
    for (const QString& model : availableModels(CloudProvider::openAI)) {
        expected.emplace_back(Backend::openAI, model);
    }
    for (const QString& model : availableModels(CloudProvider::groq)) {
        expected.emplace_back(Backend::groq, model);
    }
    std::vector<std::pair<Backend, QString>> offered;
    for (const HistoryRetranscriptionTarget& target : targets) {
        // A target without a model identifier turns into an empty string, which keeps the pairs
        // comparable and shows up as a mismatch in the list.
        offered.emplace_back(target.backend, target.modelIdentifier.value_or(QString()));
    }
    EXPECT_EQ(offered, expected);
    EXPECT_TRUE(targets[0].isActiveModel);
    EXPECT_FALSE(targets[1].isActiveModel);
    // Finds the first target marked as the record's own; the assertion below must stop the test
    // before an end iterator is dereferenced.
    const auto same = std::find_if(targets.begin(), targets.end(),
                                   [](const auto& target) { return target.isSameAsRecord; });
    ASSERT_NE(same, targets.end());
    EXPECT_EQ(same->backend, Backend::openAI);
    EXPECT_EQ(same->modelIdentifier, QStringLiteral("whisper-1"));
}

// Runs the second target, Tiny, while Base is active, and checks both the new record and what the
// state publishes about it.
TEST_F(AppStateRetranscriptionTest, AnInactiveLocalModelMakesACleanedDerivedRecord) {
    useTwoModels();
    harness_.preferences.setSelectedLanguage(QStringLiteral("auto"));
    const TranscriptionRecord source = recordWithAudio();
    const QList<HistoryRetranscriptionTarget> targets =
        state().availableHistoryRetranscriptionTargets(source);
    // Guards the index below: with fewer than two targets, targets[1] would be out of range.
    ASSERT_GE(targets.size(), 2);
    ASSERT_EQ(targets[1].modelIdentifier, tiny);

    // runTask drives the coroutine to its end, so the checks that follow see the finished record
    // and the state after the run.
    const TranscriptionRecord derived =
        runTask(state().retranscribeHistoryRecord(source, targets[1], *harness_.history));
    EXPECT_EQ(derived.text, QStringLiteral("Hello."));
    EXPECT_EQ(derived.derivedFromRecordID, source.id);
    EXPECT_EQ(derived.backend, QStringLiteral("Whisper"));
    EXPECT_EQ(state().lastTranscription(), QStringLiteral("Hello."));
    EXPECT_EQ(state().lastTranscriptionSource(),
              OnboardingCompletionSource::historyRetranscription);
    // Using Tiny for one item must not switch the model that dictation uses.
    EXPECT_EQ(harness_.modelManager->activeModelId(), base);
    EXPECT_EQ(state().recordingState().stateCase(), RecordingState::Case::idle);
    // The source is kept beside the derived record, which makes two; a run that replaced the
    // source would leave one.
    EXPECT_EQ(harness_.storedRecords().size(), 2);
}

TEST_F(AppStateRetranscriptionTest, MissingAudioShowsTheFailureWithoutTakingADictationsState) {
    useTwoModels();
    const TranscriptionRecord source = recordWithAudio(false);
    // With two models downloaded the front target is a local one, and it is offered even though
    // the record has no audio. The missing audio is found only when the run starts.
    const HistoryRetranscriptionTarget target =
        state().availableHistoryRetranscriptionTargets(source).front();
    const QString missing = QStringLiteral("This Library item no longer has playable audio.");

    struct Case {
        RecordingState before;
        // Idle: the failure takes the state. Busy: a dictation or file job
        // keeps its state and stage, and the failure comes as a notice.
        bool shownAsState;
    };
    for (const Case& given :
         {Case{RecordingState::idle(), true}, Case{RecordingState::recording(), false},
          Case{RecordingState::processing(), false}}) {
        SCOPED_TRACE(static_cast<int>(given.before.stateCase()));
        // Each pass has to set state, stage and sounds again, since the idle pass leaves an error
        // state and an error sound behind. Setting a stage even for idle makes the later check
        // that it was cleared meaningful.
        state().setRecordingState(given.before);
        state().setProcessingStage(AppState::transcribingStage);
        harness_.sounds.clear();
        // Notices add up over the passes, so each one compares with its own starting count.
        const std::size_t noticesBefore = harness_.notificationService.notifyCalls().size();
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppState"));
        EXPECT_THROW(runTask(state().retranscribeHistoryRecord(source, target, *harness_.history)),
                     HistoryRetranscriptionError);
        EXPECT_TRUE(log.messages().contains(std::pair{
            QtCriticalMsg, QStringLiteral("History retranscription failed: ") + missing}));
        // Stays at one through all three passes: a failed run adds no record.
        EXPECT_EQ(harness_.storedRecords().size(), 1);
        if (given.shownAsState) {
            ASSERT_EQ(state().recordingState().stateCase(), RecordingState::Case::error);
            EXPECT_EQ(state().recordingState().failure()->message(), missing);
            EXPECT_EQ(state().processingStage(), std::nullopt);
            ASSERT_FALSE(harness_.sounds.empty());
            EXPECT_EQ(harness_.sounds.back(), SoundEffect::error);
            // The rest of the loop body holds for the busy cases only.
            continue;
        }
        EXPECT_EQ(state().recordingState(), given.before);
        EXPECT_EQ(state().processingStage(), AppState::transcribingStage);
        EXPECT_TRUE(harness_.sounds.empty());
        const auto& calls = harness_.notificationService.notifyCalls();
        // The notice may arrive after the task has thrown, so the event loop runs until the count
        // grows. The reference lets the condition see calls added meanwhile.
        ASSERT_TRUE(runEventLoopUntil([&] { return calls.size() > noticesBefore; }));
        EXPECT_EQ(calls.back().body, missing);
    }
}

} // namespace appStateRetranscriptionTests
} // namespace
} // namespace velmora
