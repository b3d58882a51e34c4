/*
 * Builds recordings on disk as a killed program would leave them, runs InterruptedTakeRecovery
 * over their folder and checks what becomes of each. Takes that hold audio must turn into failed
 * library records whose audio can be played, and their files must go. Takes without audio are
 * discarded, while files still being written, unreadable files, links and files of other kinds are
 * left alone. The library and its files are real, so the records are read back through a second
 * library opened on the same folder.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/Dictation/InterruptedTakeRecovery.h"
#include "VelmoraCore/FileTranscription/TempFileCleanup.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/Presentation/HistoryRecordPresentation.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace velmora {
namespace {
namespace interruptedTakeRecoveryTests {

namespace fs = std::filesystem;
using dantrel::test::ManualClock;

constexpr int sampleRate = 16000;
// At 16000 frames a second this is 10 ms of sound.
constexpr qint64 blockFrames = 160;

// Counts from a fixed moment in UTC, so second(10) is 09:00:10 whatever the time zone of the
// machine.
QDateTime second(int number) {
    return QDateTime(QDate(2025, 3, 4), QTime(9, 0), QTimeZone::utc()).addSecs(number);
}

// An empty folder is passed because only the file name is wanted. The start time goes in through
// newPath, and a recovered record is expected to carry that time although the file is written now.
std::string takeName(int startSecond) {
    return DictationTakeFile::newPath({}, second(startSecond)).filename().string();
}

// A real library (its SQLite file and retained recordings under a folder of
// the test's own) and a temporary folder of takes.
class InterruptedTakeRecoveryTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(takes()); }

    fs::path root() const { return folder_.path().toStdString(); }
    fs::path takes() const { return root() / "tmp"; }

    // Each call opens a new library on the same folders, so a second one sees just what the first
    // one saved. Its present time is far from the start of any take, so a record dated by the
    // library's clock would show.
    std::unique_ptr<TranscriptionHistoryManager> openLibrary() {
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock_};
        dependencies.retainedRecordingStore = retained_;
        dependencies.dataLocations = locations_;
        dependencies.fileOperations = FileOperations::standard();
        dependencies.now = [] {
            return second(9999);
        };
        return std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
    }

    InterruptedTakeRecovery::Outcome recover(TranscriptionHistoryManager& history) const {
        return InterruptedTakeRecovery::recoverTakes(takes(), {history, *retained_}, names_);
    }

    // A take as its program left it when killed after `frames` frames, the
    // dictation's writer updating its header as it went: a copy of the file
    // taken while the writer is still open.
    fs::path killedTake(int startSecond, qint64 frames) const {
        const fs::path take = takes() / takeName(startSecond);
        const fs::path live = root() / "live.wav";
        {
            SoundFileWriter writer(live, sampleRate, 1, SoundFileWriter::liveHeaderInterval);
            const std::vector<float> block(blockFrames, 0.5F);
            // Whole blocks are written, so a count that is not a multiple of 160 is rounded up.
            // The callers pass exact multiples, such as 4000 frames in 25 blocks.
            for (qint64 written = 0; written < frames; written += blockFrames) {
                writer.write(block);
            }
            // The copy has to be made inside this scope: once the writer is destroyed, its file is
            // finished and no longer looks like that of a killed program.
            fs::copy_file(live, take);
        }
        // Removes the source so that the next take starts from a fresh file of the same name.
        fs::remove(live);
        return take;
    }

    // Must stay above locations_ and retained_. Members are initialised in the order they are
    // declared, and those two need the folder, the second by way of the first.
    QTemporaryDir folder_;
    ManualClock clock_;
    VelmoraDataLocations locations_ =
        VelmoraDataLocations::make(root() / "support", FileOperations::standard());
    std::shared_ptr<RetainedRecordingStore> retained_ = std::make_shared<RetainedRecordingStore>(
        FileOperations::standard(), locations_.retainedRecordingsDirectory,
        [] { return std::optional<qint64>(); });
    // Names the recovery is given for its records, since the test expects them back unchanged.
    const InterruptedTakeRecovery::RecordNames names_{
        .backend = QStringLiteral("Whisper"),
        .modelName = QStringLiteral("base.en"),
        .modeName = QStringLiteral("Default"),
    };
};

TEST_F(InterruptedTakeRecoveryTest, AKilledTakeBecomesAFailedRecordWithAllItsAudio) {
    // One killed between two header updates, one before the first; only the
    // first program saw its display close.
    const fs::path longTake = killedTake(10, 130 * blockFrames);
    // The note is a separate file next to the take. It selects the message about the display and
    // must be removed along with the take.
    DictationTakeFile::noteDisplayClosed(longTake);
    ASSERT_TRUE(fs::exists(DictationTakeFile::displayClosedNote(longTake)));
    const fs::path shortTake = killedTake(20, 15 * blockFrames);
    {
        // This library is closed before the next one opens, so the checks below depend on what was
        // stored and not on what it held in memory.
        const std::unique_ptr<TranscriptionHistoryManager> history = openLibrary();
        EXPECT_EQ(recover(*history),
                  (InterruptedTakeRecovery::Outcome{.recovered = 2, .discarded = 0, .left = 0}));
    }
    EXPECT_FALSE(fs::exists(longTake));
    EXPECT_FALSE(fs::exists(DictationTakeFile::displayClosedNote(longTake)));
    EXPECT_FALSE(fs::exists(shortTake));

    // What the next start of the library reads from its file.
    const std::unique_ptr<TranscriptionHistoryManager> history = openLibrary();
    const std::optional<QList<TranscriptionRecord>> records =
        history->completeRecords(history->records().toList());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2);
    struct Expected {
        QDateTime began;
        qint64 frames;
        const char* message;
    };
    // Newest first.
    const Expected expected[] = {
        {second(20), 15 * blockFrames, "Interrupted — Dantrel stopped while you were recording"},
        {second(10), 130 * blockFrames,
         "Interrupted — the display closed while you were recording"}};
    // The frames give the length: 15 blocks are 2400 frames, or 0.15 s, and 130 blocks are 20800
    // frames, or 1.3 s.
    for (qsizetype index = 0; index < records->size(); ++index) {
        const TranscriptionRecord& record = records->at(index);
        SCOPED_TRACE(index);
        EXPECT_EQ(record.createdAt, expected[index].began);
        EXPECT_DOUBLE_EQ(record.duration, double(expected[index].frames) / sampleRate);
        EXPECT_EQ(record.backend, names_.backend);
        EXPECT_EQ(record.modelName, names_.modelName);
        EXPECT_EQ(record.modeName, names_.modeName);
        const std::optional<RecordingFailure> failure = FailedRecordMessage::failure(record);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), QString::fromUtf8(expected[index].message));
        // The failure offers no recovery action of its own, yet the record must still count as
        // retryable, because its audio was kept.
        EXPECT_FALSE(failure->recoveryAction());
        EXPECT_TRUE(HistoryRecordPresentation::isRetryableFailure(
            {record.text, record.qualityState(), record.audioFileIdentifier}));
        const std::optional<fs::path> audio = history->playbackURL(record);
        ASSERT_TRUE(audio);
        // Read by a reader that trusts the header.
        const SoundFileReader reader(*audio);
        // The full count is expected even for audio written after the last header update, so the
        // stored file's header has to state the real length.
        EXPECT_EQ(reader.frameCount(), expected[index].frames);
        EXPECT_EQ(reader.sampleRate(), sampleRate);
    }
}

TEST_F(InterruptedTakeRecoveryTest, OnlyTakesThatHoldAudioAndAreDoneBeingWrittenAreTaken) {
    // Opened and closed without a single frame, so there is nothing to save; this is the one file
    // the recovery may delete.
    const fs::path empty = takes() / takeName(1);
    { const SoundFileWriter writer(empty, sampleRate); }
    const fs::path recording = takes() / takeName(2);
    // The writer lives until the test ends, so this take is still being written during the
    // recovery, although it already holds half a second of audio.
    SoundFileWriter stillRecording(recording, sampleRate, 1, SoundFileWriter::liveHeaderInterval);
    stillRecording.write(std::vector<float>(8000, 0.5F));
    // Named as takes, but no audio anyone could read.
    const fs::path garbage = takes() / takeName(3);
    std::ofstream(garbage, std::ios::binary) << std::string(5000, '\x7f');
    const fs::path cutHeader = killedTake(4, 4000);
    // Thirty bytes are fewer than the 44 of a plain WAV header, so neither the format nor any
    // sound can be read from it.
    fs::resize_file(cutHeader, 30);
    // A link in the shared folder is never followed, whatever it points at.
    const fs::path elsewhere = root() / "elsewhere.wav";
    {
        SoundFileWriter writer(elsewhere, sampleRate);
        writer.write(std::vector<float>(100, 0.5F));
    }
    const std::uintmax_t elsewhereSize = fs::file_size(elsewhere);
    const fs::path link = takes() / takeName(6);
    fs::create_symlink(elsewhere, link);
    // Other temporary recordings are not takes.
    const fs::path import = takes() / ("velmora_import_" + takeName(7).substr(8));
    // This file holds real audio and its name ends like a take's, so only the different prefix
    // keeps it out of the recovery.
    fs::copy_file(elsewhere, import);

    const std::unique_ptr<TranscriptionHistoryManager> history = openLibrary();
    // The empty take is the one discarded. The three left are the open recording, the garbage and
    // the cut header; the link and the import are not counted.
    EXPECT_EQ(recover(*history),
              (InterruptedTakeRecovery::Outcome{.recovered = 0, .discarded = 1, .left = 3}));

    EXPECT_EQ(history->records().size(), 0);
    EXPECT_FALSE(fs::exists(empty));
    for (const fs::path& kept : {recording, garbage, cutHeader, link, import}) {
        // Looks at the link itself; a plain exists would follow it and report on its target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    }
    // The target's unchanged size shows that nothing was written through the link.
    EXPECT_EQ(fs::file_size(elsewhere), elsewhereSize);
    EXPECT_EQ(fs::file_size(cutHeader), 30U);
    // The clean-up after it leaves what the recovery left, however old.
    EXPECT_EQ(TempFileCleanup::cleanupStaleTempFiles(takes(), 0, FileOperations::standard()), 1);
    for (const fs::path& kept : {recording, garbage, cutHeader}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    EXPECT_FALSE(fs::exists(import));
    // The folder for kept recordings may not have been created at all, and that is as good as an
    // empty one: no audio was copied into the library.
    EXPECT_TRUE(!fs::exists(retained_->baseDirectory()) ||
                fs::is_empty(retained_->baseDirectory()));
}

} // namespace interruptedTakeRecoveryTests
} // namespace
} // namespace velmora
