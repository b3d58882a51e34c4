/*
 * Checks that a Library record can be transcribed again from its retained audio, and that the
 * result becomes a new record while the source stays as it was. The fixture uses a real history
 * manager and recording store on disk; only the engine call is scripted, and it notes the audio,
 * target and language it was given. The coordinator finds the audio through the chain of source
 * records, validates it, calls the engine and adds the new record. Failure tests take the record
 * count and the number of change signals beforehand and expect both to be the same afterwards.
 */
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionError.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCoreTests/Audio/Files/MediaFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::ManualClock;
using dantrel::test::runTask;

// Returned by the injected time function, so that a rebuilt record has a known creation time and
// can be compared as a whole.
const QDateTime rebuiltAt(QDate(2025, 3, 4), QTime(9, 7), QTimeZone::utc());
const HistoryRetranscriptionTarget groqTarget{.backend = HistoryRetranscriptionBackend::groq,
                                              .modelIdentifier = "whisper-large-v3",
                                              .modelName = "whisper-large-v3"};

// Gives source records distinct creation times: minute(3) is 09:03 UTC.
QDateTime minute(int number) {
    return QDateTime(QDate(2024, 4, 1), QTime(9, 0), QTimeZone::utc()).addSecs(60 * number);
}

// A library on a real store file in the test process's data folder, with
// one retained recording of exactly one second.
class HistoryRetranscriptionCoordinatorTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder belongs to the whole test process, so leftovers of an earlier test must go
        // before the manager opens its store there.
        fs::remove_all(locations_.applicationSupportDirectory);
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock_};
        dependencies.fileOperations = FileOperations::standard();
        // Shared with the manager, so a recording that a test adds or deletes directly is added or
        // gone for the manager too.
        dependencies.retainedRecordingStore = retained_;
        dependencies.dataLocations = locations_;
        dependencies.learnCorrection = [](const QString&, const QString&) {
        };
        manager_ = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        // Counts change signals. The connection ends with the manager, which TearDown destroys
        // while the counter still exists.
        QObject::connect(manager_.get(), &TranscriptionHistoryManager::recordsChanged,
                         [this] { ++listChanges_; });
        // 8,000 frames make one second here, the source of the duration 1.0 expected in the
        // rebuilt record.
        audioIdentifier_ = retained_->retainRecording(fixtures_.silentWav("second.wav", 8'000));
    }
    void TearDown() override {
        // Destroyed before its folder is deleted, so the store is no longer in use when its files
        // disappear.
        manager_.reset();
        fs::remove_all(locations_.applicationSupportDirectory);
    }

    // Stores a source record with values that a rebuilt one must not inherit, such as the 30
    // second duration, the "Notes" text and the true flag. Copying them over by mistake would
    // break the whole-record comparison.
    TranscriptionRecord add(const QString& text, const QString& backend,
                            std::optional<QString> model, std::optional<QString> audio,
                            std::optional<QUuid> derivedFrom, int createdMinute,
                            std::optional<QString> language = QStringLiteral("en")) {
        std::optional<TranscriptionRecord> added = manager_->addRecord(
            text, std::nullopt, std::move(language), 30.0, backend, std::move(model),
            std::move(audio), TranscriptQualityState::good, derivedFrom, std::nullopt,
            QStringLiteral("Notes"), true, minute(createdMinute));
        EXPECT_TRUE(added.has_value());
        // Throws if nothing was added, which ends the test here instead of letting it go on with
        // an invalid record.
        return added.value();
    }

    // The result is captured by value and copied for each call, so one coordinator can serve
    // several records. The scripted engine reads its captures through the coordinator's closure,
    // so the coordinator must live until the task ends; runTask ensures this even for a temporary,
    // as it finishes within the same expression.
    HistoryRetranscriptionCoordinator coordinator(TranscriptionResult result) {
        return HistoryRetranscriptionCoordinator(
            *manager_,
            [this, result](fs::path audio, HistoryRetranscriptionTarget target,
                           std::optional<QString> language,
                           std::stop_token) -> QCoro::Task<TranscriptionResult> {
                // Recorded first, so an empty list proves that the engine was never reached.
                calls_.append({audio, target, language});
                co_return TranscriptionResult(result);
            },
            [] { return rebuiltAt; });
    }
    HistoryRetranscriptionCoordinator failingCoordinator() {
        return HistoryRetranscriptionCoordinator(
            *manager_,
            [this](fs::path audio, HistoryRetranscriptionTarget target,
                   std::optional<QString> language,
                   std::stop_token) -> QCoro::Task<TranscriptionResult> {
                calls_.append({audio, target, language});
                throw TranscriptionError::rateLimited("Slow down");
                // Never reached, but it makes the lambda a coroutine. Without it the error would
                // be thrown by the call itself instead of arriving through the task.
                co_return TranscriptionResult();
            });
    }

    // Nothing was written: the list is as it was and no change was announced.
    void expectLibraryUnchanged(qsizetype records, int changes) const {
        EXPECT_EQ(manager_->records().size(), records);
        EXPECT_EQ(listChanges_, changes);
    }

    struct Call {
        fs::path audio;
        HistoryRetranscriptionTarget target;
        std::optional<QString> language;
    };

    VelmoraDataLocations locations_ = VelmoraDataLocations::resolve(FileOperations::standard());
    ManualClock clock_;
    // Must be declared after the locations, whose recordings directory its initializer reads.
    std::shared_ptr<RetainedRecordingStore> retained_ = std::make_shared<RetainedRecordingStore>(
        FileOperations::standard(), locations_.retainedRecordingsDirectory,
        [] { return std::optional<qint64>(); });
    test::MediaFixtures fixtures_;
    std::unique_ptr<TranscriptionHistoryManager> manager_;
    QString audioIdentifier_;
    QList<Call> calls_;
    int listChanges_ = 0;
};

// Only the first record has audio, so the search has to go from the third through the second to
// the first.
TEST_F(HistoryRetranscriptionCoordinatorTest, ADerivedChainIsTranscribedFromItsFirstAudio) {
    const TranscriptionRecord first =
        add("first", "Whisper", "Base", audioIdentifier_, std::nullopt, 1);
    const TranscriptionRecord second =
        add("second", "OpenAI", "whisper-1", std::nullopt, first.id, 2);
    // The only link with the language "de". Seeing "de" in the engine call shows that the language
    // comes from the chosen record, not from the one that owns the audio.
    const TranscriptionRecord third =
        add("third", "Groq", "whisper-large-v3", std::nullopt, second.id, 3, "de");
    const int changesBefore = listChanges_;

    // Each value checks a rule: the outer whitespace is trimmed, the reported "fr" wins over the
    // source's "de", and the duration 9.0 gives way to the one second measured from the audio.
    const auto rebuild = coordinator(TranscriptionResult("\n  Hello again, world \n", "fr", 9.0));
    EXPECT_TRUE(rebuild.canRetranscribe(third));
    const TranscriptionRecord added = runTask(rebuild.retranscribe(third, groqTarget));

    ASSERT_EQ(calls_.size(), 1);
    EXPECT_EQ(calls_[0].audio, retained_->url(audioIdentifier_));
    EXPECT_EQ(calls_[0].target, groqTarget);
    EXPECT_EQ(calls_[0].language, "de");

    // Engine and model come from the target, while the summary describes the source. The new
    // record derives from the third record, not from the audio's owner, and holds no audio
    // identifier of its own.
    TranscriptionRecord expected = TranscriptionRecord::make(
        "Hello again, world", std::nullopt, "fr", 1.0, "Groq", "whisper-large-v3", std::nullopt,
        TranscriptQualityState::good, third.id, "Retranscribed from Groq using whisper-large-v3",
        std::nullopt, false, rebuiltAt);
    // The identifier is generated when the record is added, so it is copied over for the
    // comparison and then checked separately.
    expected.id = added.id;
    EXPECT_EQ(added, expected);
    EXPECT_EQ(added.qualityStateRawValue, "good");
    EXPECT_EQ(added.wordCount, 3);
    EXPECT_FALSE(added.id.isNull());
    EXPECT_NE(added.id, third.id);
    // One stored record announces exactly one change.
    EXPECT_EQ(listChanges_, changesBefore + 1);

    // Stored, and the source untouched.
    EXPECT_EQ(manager_->record(added.id), added);
    EXPECT_EQ(manager_->record(third.id), third);
    EXPECT_EQ(manager_->records().size(), 4);
    // The new record plays the chain's audio too.
    EXPECT_EQ(manager_->playbackURL(added), retained_->url(audioIdentifier_));
}

TEST_F(HistoryRetranscriptionCoordinatorTest, TheSummaryNamesTheSourceEngineAndModel) {
    struct Case {
        const char* name;
        QString backend;
        std::optional<QString> model;
        QString summary;
    };
    // The model is added after "using" only if it is present and not empty, so a missing model and
    // an empty string give the same short form. Two of the stored backend names appear under a
    // different display name.
    const Case cases[] = {
        {"with model", "Groq", "whisper-large-v3",
         "Retranscribed from Groq using whisper-large-v3"},
        {"without model", "Apple Speech", std::nullopt,
         "Retranscribed from Platform Recognizer (unavailable)"},
        {"stored runtime name", "Parakeet (Core ML)", std::nullopt,
         "Retranscribed from Parakeet (TorchScript)"},
        {"empty model", "Deepgram", "", "Retranscribed from Deepgram"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        TranscriptionRecord source;
        source.backend = expected.backend;
        source.modelName = expected.model;
        EXPECT_EQ(HistoryRetranscriptionCoordinator::revisionSummary(source), expected.summary);
    }

    const TranscriptionRecord source =
        add("source", "Whisper", std::nullopt, audioIdentifier_, std::nullopt, 1, std::nullopt);
    // A local target is stored under the backend "Whisper" and the model's name "Base"; its
    // identifier "ggml-base" does not become the model name.
    const HistoryRetranscriptionTarget local{.backend = HistoryRetranscriptionBackend::local,
                                             .modelIdentifier = "ggml-base",
                                             .modelName = "Base"};
    const TranscriptionRecord added = runTask(
        coordinator(TranscriptionResult("text", std::nullopt, 1.0)).retranscribe(source, local));
    EXPECT_EQ(added.revisionSummary, "Retranscribed from Whisper");
    EXPECT_EQ(added.backend, "Whisper");
    EXPECT_EQ(added.modelName, "Base");
    // Neither the source nor the result names a language, so none is passed to the engine and none
    // is stored.
    EXPECT_EQ(added.language, std::nullopt);
    EXPECT_EQ(calls_.value(0).language, std::nullopt);
}

// The source's language is the fallback when the engine reports none; the chain test above covers
// the case where both are present.
TEST_F(HistoryRetranscriptionCoordinatorTest, AResultWithoutLanguageKeepsTheSourceLanguage) {
    const TranscriptionRecord source =
        add("source", "Whisper", "Base", audioIdentifier_, std::nullopt, 1, "it");
    const TranscriptionRecord added =
        runTask(coordinator(TranscriptionResult("ciao", std::nullopt, 1.0))
                    .retranscribe(source, groqTarget));
    EXPECT_EQ(added.language, "it");
}

TEST_F(HistoryRetranscriptionCoordinatorTest, MissingAudioFailsWithoutTryingTheSource) {
    const TranscriptionRecord first =
        add("first", "Whisper", "Base", audioIdentifier_, std::nullopt, 1);
    const QString pruned = retained_->retainRecording(fixtures_.silentWav("pruned.wav", 8'000));
    // This record names its own recording and also derives from one with playable audio. Once its
    // recording is deleted, the search does not fall back to that source, and the record counts as
    // having no audio.
    const TranscriptionRecord withPrunedAudio =
        add("pruned", "Groq", "whisper-large-v3", pruned, first.id, 2);
    // Deleted only after the record was added, so the record refers to a recording that did exist.
    retained_->deleteRecording(pruned);
    // Derives from a random identifier that matches no record, so the chain breaks at its first
    // step.
    const TranscriptionRecord orphan =
        add("orphan", "Groq", std::nullopt, std::nullopt, QUuid::createUuid(), 3);
    const TranscriptionRecord noAudio =
        add("none", "Groq", std::nullopt, std::nullopt, std::nullopt, 4);
    // Taken after the source records are in place, so their own additions do not count as changes.
    const qsizetype records = manager_->records().size();
    const int changes = listChanges_;

    const auto rebuild = coordinator(TranscriptionResult("text", "en", 1.0));
    for (const TranscriptionRecord& record : {withPrunedAudio, orphan, noAudio}) {
        SCOPED_TRACE(record.text.toStdString());
        // The query and the actual attempt must agree: what is refused here also fails below.
        EXPECT_FALSE(rebuild.canRetranscribe(record));
        try {
            runTask(rebuild.retranscribe(record, groqTarget));
            // Reached only if nothing was thrown. An error of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const HistoryRetranscriptionError& error) {
            EXPECT_EQ(error.errorCase(), HistoryRetranscriptionError::Case::audioUnavailable);
            EXPECT_STREQ(error.what(), "This Library item no longer has playable audio.");
        }
    }
    EXPECT_TRUE(calls_.isEmpty());
    expectLibraryUnchanged(records, changes);
}

TEST_F(HistoryRetranscriptionCoordinatorTest, AudioThatIsTooShortOrEmptyIsNeverTranscribed) {
    struct Case {
        const char* name;
        fs::path file;
        TranscriptionAudioValidationError error;
    };
    // At 8,000 frames per second, 400 frames last 0.05 s, below the minimum of 0.1 s. A file with
    // no frames at all gets an error of its own instead of counting as too short.
    const Case cases[] = {
        {"0.05 s", fixtures_.silentWav("short.wav", 400),
         TranscriptionAudioValidationError::tooShort(0.1)},
        {"no frames", fixtures_.silentWav("empty.wav", 0),
         TranscriptionAudioValidationError::noFrames()},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        const TranscriptionRecord source =
            add("source", "Whisper", "Base", retained_->retainRecording(expected.file),
                std::nullopt, 1);
        // Read anew in each round, because the round has just added its own source record.
        const qsizetype records = manager_->records().size();
        const int changes = listChanges_;
        try {
            runTask(coordinator(TranscriptionResult("text", "en", 1.0))
                        .retranscribe(source, groqTarget));
            ADD_FAILURE() << "no error";
        } catch (const TranscriptionAudioValidationError& error) {
            EXPECT_EQ(error, expected.error);
        }
        EXPECT_TRUE(calls_.isEmpty());
        expectLibraryUnchanged(records, changes);
    }
}

// Covers failures after the audio was accepted. Text that is only whitespace is empty once trimmed
// and is reported as a failed transcription, while an error from the engine passes through
// unchanged.
TEST_F(HistoryRetranscriptionCoordinatorTest, EngineFailuresAndEmptyTextsAddNothing) {
    const TranscriptionRecord source =
        add("source", "Whisper", "Base", audioIdentifier_, std::nullopt, 1);
    const qsizetype records = manager_->records().size();
    const int changes = listChanges_;

    try {
        runTask(coordinator(TranscriptionResult(" \n \t\n", "en", 1.0))
                    .retranscribe(source, groqTarget));
        ADD_FAILURE() << "no error";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::transcriptionFailed("No speech detected"));
        EXPECT_STREQ(error.what(), "Transcription failed: No speech detected");
    }
    try {
        runTask(failingCoordinator().retranscribe(source, groqTarget));
        ADD_FAILURE() << "no error";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::rateLimited("Slow down"));
    }
    // Both attempts reached the engine, unlike those stopped by the audio checks, and still
    // nothing was written.
    EXPECT_EQ(calls_.size(), 2);
    expectLibraryUnchanged(records, changes);
    // The source must survive a failed attempt unaltered, so that it can be tried again.
    EXPECT_EQ(manager_->record(source.id), source);
}

} // namespace
} // namespace velmora
