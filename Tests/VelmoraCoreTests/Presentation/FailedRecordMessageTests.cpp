/*
 * Checks that a failure survives being stored as plain text in a transcription record.
 * FailedRecordMessage::make turns a RecordingFailure into the text, and
 * FailedRecordMessage::failure rebuilds the failure from a record holding it. Because only that
 * text is passed between the two, it has to carry enough to recover sentence, action and technical
 * detail. The second test covers records that must yield no failure and texts that have no special
 * meaning.
 */
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Support/NetworkError.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace velmora {
namespace failedRecordMessageTests {

// A failed record as the library keeps it, with `stored` as its failure text.
TranscriptionRecord failedRecord(const QString& stored) {
    // The transcript is empty and the duration zero, since reading a failure back depends on just
    // two of these values: the processingFailed state and the stored text.
    return TranscriptionRecord::make(
        QString(), std::nullopt, std::nullopt, 0.0, QStringLiteral("Whisper"), std::nullopt,
        QStringLiteral("A.wav"), TranscriptQualityState::processingFailed, std::nullopt, stored,
        std::nullopt, false, QDateTime::currentDateTimeUtc());
}

// Sends the error through RecordingFailure::from, so the rows start from the same conversion that
// live errors go through.
template <typename Error>
RecordingFailure failureOf(Error error) {
    return RecordingFailure::from(std::make_exception_ptr(std::move(error)));
}

// Whatever the pill showed, the record's row and detail show again: the
// same sentence, action and technical line, from the text the record keeps.
TEST(FailedRecordMessageTests, AStoredFailureReadsBackAsThePillShowedIt) {
    // A null stored text means that the row checks the round trip and leaves the exact wording
    // open. Where the text is given, it keeps the engine's words, not the sentence: the Small
    // model row stores the path, and the sentence is worked out again on reading. The prefix
    // appears once even if the error already had it, and is left off for "Whisper transcription
    // failed". The 1.24 seconds are stored as 1.2 s, so the reading side sees the rounded value.
    const struct {
        const char* name;
        RecordingFailure failure;
        const char* stored;
    } cases[] = {
        {"model that will not load",
         failureOf(WhisperError::modelLoadFailed("/data/Models/ggml-small.bin")),
         "Transcription failed: Failed to load whisper model at: /data/Models/ggml-small.bin"},
        {"decode failure that says so itself",
         failureOf(WhisperError(WhisperError::Case::transcriptionFailed)),
         "Whisper transcription failed"},
        {"parakeet model set unloadable",
         failureOf(TranscriptionError::transcriptionFailed(QString::fromUtf8(
             kestrune::AsrModelsError::loadingFailed("Vocabulary parsing failed").what()))),
         "Transcription failed: Failed to load ASR models: Vocabulary parsing failed"},
        {"parakeet not downloaded", failureOf(TranscriptionError::parakeetModelNotDownloaded()),
         nullptr},
        {"no model", failureOf(TranscriptionError::modelNotFound()), nullptr},
        {"named provider without key", RecordingFailure::missingAPIKey("Groq"),
         "Transcription failed: No API key for Groq. Add one in AI & Modes or switch to a local "
         "engine."},
        {"signed out", failureOf(TranscriptionError::notSignedIn()), nullptr},
        {"offline", RecordingFailure::networkUnavailable(), nullptr},
        {"timed out", failureOf(NetworkError(NetworkError::Code::timedOut)), nullptr},
        {"server unreachable", failureOf(NetworkError(NetworkError::Code::cannotConnectToHost)),
         nullptr},
        {"input device gone",
         RecordingFailure::startFailed("Couldn't open the current input device"), nullptr},
        {"no speech", RecordingFailure::noSpeechDetected(),
         "Transcription failed: No speech was detected in that recording."},
        {"microphone went away", RecordingFailure::microphoneWentAway(1.24),
         "Transcription failed: Recording stopped: the microphone went away. Dantrel kept what "
         "it heard (1.2 s)."},
        {"an error of its own words", failureOf(std::runtime_error("Disk full — nothing written")),
         "Transcription failed: Disk full — nothing written"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const QString stored = FailedRecordMessage::make(example.failure);
        // Without this guard a null pointer would become an empty string, and the rows that leave
        // the wording open would fail.
        if (example.stored != nullptr) {
            EXPECT_EQ(stored, QString::fromUtf8(example.stored));
        }
        // The record is built from the text alone, so nothing from the original failure can slip
        // through to the reading side.
        const std::optional<RecordingFailure> readBack =
            FailedRecordMessage::failure(failedRecord(stored));
        // Has to stop the test here, because the comparisons below dereference the result.
        ASSERT_TRUE(readBack);
        EXPECT_EQ(readBack->message(), example.failure.message());
        EXPECT_EQ(readBack->recoveryAction(), example.failure.recoveryAction());
        EXPECT_EQ(readBack->technicalDetail(), example.failure.technicalDetail());
    }
}

TEST(FailedRecordMessageTests, OnlyFailedRecordsHaveAFailureAndUnknownTextsStayAsTheyAre) {
    // The prefix is removed and the rest becomes a generic failure with no button, since "Disk on
    // fire" is not a known text.
    EXPECT_EQ(FailedRecordMessage::failure(failedRecord("Transcription failed: Disk on fire")),
              RecordingFailure::generic("Disk on fire", std::nullopt));
    TranscriptionRecord revised = failedRecord("Retranscribed with Whisper Small");
    // The same field also holds ordinary revision notes, so the quality state decides whether its
    // text is read as a failure.
    revised.setQualityState(TranscriptQualityState::good);
    EXPECT_EQ(FailedRecordMessage::failure(revised), std::nullopt);
    TranscriptionRecord withoutText = failedRecord(QString());
    // Resetting makes the text absent, which differs from the empty string that the helper stored;
    // a failed record without any text has nothing to report.
    withoutText.revisionSummary.reset();
    EXPECT_EQ(FailedRecordMessage::failure(withoutText), std::nullopt);
}

} // namespace failedRecordMessageTests
} // namespace velmora
