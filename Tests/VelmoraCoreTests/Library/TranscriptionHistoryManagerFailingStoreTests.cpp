/*
 * Starts the test program again as a child process that opens a library whose store is damaged,
 * read-only or fails while saving. The fixture prepares a store with one saved record, hands the
 * folder over and passes the folder and action through environment variables. The child prints its
 * state as key and value lines, which the parent parses and compares. A second child run then
 * stands for a restart of the app. Each test also compares the store's bytes with those taken
 * before the first run.
 */
#include "Support/LogCapture.h"
#include "Support/ReadableProgramCopy.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace velmora {
namespace {
namespace transcriptionHistoryManagerFailingStoreTests {

namespace fs = std::filesystem;

// The parent sets both variables for the child. The first also acts as the switch: without it the
// child test skips itself.
const char* const supportVariable = "DANTREL_FAILING_STORE_SUPPORT";
const char* const actionVariable = "DANTREL_FAILING_STORE_ACTION";
const char* const audioIdentifier = "dictation.wav";
// Written to the store in SetUp; newText is what the child adds later, so a listing shows which
// store it came from.
const QString savedText = QStringLiteral("saved before");
const QString newText = QStringLiteral("dictated while the store fails");

// Reads the raw bytes for an exact comparison. A file that cannot be opened gives an empty string
// and no error.
std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Wires the manager to real file operations under the given locations. The clock comes in by
// reference, so the caller declares it before the manager and it is destroyed after it.
TranscriptionHistoryManager::Dependencies dependenciesFor(const VelmoraDataLocations& locations,
                                                          ContinuousClock& clock) {
    TranscriptionHistoryManager::Dependencies dependencies{.clock = clock};
    dependencies.fileOperations = FileOperations::standard();
    dependencies.dataLocations = locations;
    dependencies.retainedRecordingStore = std::make_shared<RetainedRecordingStore>(
        FileOperations::standard(), locations.retainedRecordingsDirectory,
        [] { return std::optional<qint64>(); });
    dependencies.learnCorrection = [](const QString&, const QString&) {
    };
    return dependencies;
}

// The "library " prefix lets the parent pick these lines out of the test framework's own output. A
// value must stay on one line, because the parent splits the output at line breaks.
void report(const char* key, const QString& value) {
    std::printf("library %s=%s\n", key, qUtf8Printable(value));
}

// The prefix keeps two snapshots apart: "opened-" for the state after opening, none for the state
// after adding.
void reportState(const TranscriptionHistoryManager& manager, const char* prefix) {
    const QString mode = manager.persistenceMode().isTemporaryRecovery()
                             ? QStringLiteral("recovery")
                             : QStringLiteral("saved");
    report((std::string(prefix) + "mode").c_str(), mode);
    report((std::string(prefix) + "issue").c_str(),
           manager.persistenceIssueMessage().value_or(QString()));
    // One entry per record, joined with "|". A record with a playable recording gets " +audio", so
    // text and recording are checked in one comparison.
    QStringList listed;
    for (const TranscriptionRecord& record : manager.records()) {
        listed.append(record.text +
                      (manager.playbackURL(record) ? QStringLiteral(" +audio") : QString()));
    }
    report((std::string(prefix) + "listed").c_str(), listed.join(u'|'));
}

// No disk space left for this process: every file write that would grow a
// file fails (EFBIG) instead of stopping the process.
void fillTheDisk() {
    // The default action of this signal ends the process, so it has to be ignored before the limit
    // is set.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit covers regular files and this process alone. Reports still reach the parent
    // through the output pipe, and later children are not affected.
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) {
        std::perror("setrlimit");
        std::exit(2);
    }
}

// Not a test of its own: one run of the app's library in a child process,
// run by the tests below, reporting what it shows on its output. "add"
// keeps a recording and adds its record as a dictation does, "addOnFullDisk"
// does so once the disk has filled up after the library opened, "reopen"
// only opens the library.
TEST(TranscriptionHistoryManagerFailingStoreChild, Run) {
    const QByteArray support = qgetenv(supportVariable);
    if (support.isEmpty()) {
        GTEST_SKIP() << "runs only as the app of TranscriptionHistoryManagerFailingStoreTest";
    }
    const QByteArray action = qgetenv(actionVariable);
    const VelmoraDataLocations locations =
        VelmoraDataLocations::make(support.toStdString(), FileOperations::standard());
    // Written before the library opens and before the disk fills. The reopen run skips this, so a
    // recording found after a restart must be left from the first run.
    if (action != "reopen") {
        fs::create_directories(locations.retainedRecordingsDirectory);
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the manager starts.
        std::ofstream(locations.retainedRecordingsDirectory / audioIdentifier) << "audio";
    }
    BootTimeClock clock;
    TranscriptionHistoryManager manager(dependenciesFor(locations, clock));
    reportState(manager, "opened-");
    if (action == "reopen") {
        return;
    }
    // Comes after opening on purpose: the store must open normally and fail first at the save.
    if (action == "addOnFullDisk") {
        fillTheDisk();
    }
    // Starts after opening, so the captured messages belong to the add alone.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.History"));
    const std::optional<TranscriptionRecord> added = manager.addRecord(
        newText, std::nullopt, QStringLiteral("en"), 3.0, QStringLiteral("Local (whisper.cpp)"),
        std::nullopt, QString::fromLatin1(audioIdentifier), TranscriptQualityState::good,
        std::nullopt, std::nullopt, std::nullopt, false,
        QDateTime(QDate(2025, 1, 1), QTime(10, 0), QTimeZone::utc()));
    report("added", added ? added->text : QStringLiteral("nothing"));
    QStringList logged;
    for (const auto& [type, message] : log.messages()) {
        logged.append(message);
    }
    report("log", logged.join(u'|'));
    reportState(manager, "");
}

// A library in a folder of its own that an ordinary user owns, run by the
// child above: as the user "nobody" when the tests run as root, whom file
// modes then bind. That child starts from a copy of the test program
// outside the build, which may lie in a folder only root can enter.
class TranscriptionHistoryManagerFailingStoreTest : public testing::Test {
protected:
    // Runs once for the suite. Without root the child can use the program where it lies, and no
    // copy is made.
    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            return;
        }
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
        std::string pattern = "/tmp/dantrel-failing-store-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Stored before the copy is made, so the folder is removed even if copying fails.
        programFolder() = pattern;
        programCopy() = dantrel::test::ReadableProgramCopy(programFolder());
    }
    static void TearDownTestSuite() {
        // The error_code overload keeps a failed cleanup from throwing.
        std::error_code ignored;
        if (!programFolder().empty()) {
            fs::remove_all(programFolder(), ignored);
        }
    }
    // A static local shared by the suite, returned by reference so that the suite setup can assign
    // to it.
    static fs::path& programFolder() {
        static fs::path folder;
        return folder;
    }
    static std::optional<dantrel::test::ReadableProgramCopy>& programCopy() {
        static std::optional<dantrel::test::ReadableProgramCopy> copy;
        return copy;
    }

    void SetUp() override {
        std::string pattern = "/tmp/dantrel-failing-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // mkdtemp creates the folder for its owner alone; other users need read and enter rights.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        fs::create_directories(folder_ / "tmp");
        locations_ = VelmoraDataLocations::make(folder_ / "Support", FileOperations::standard());
        // Creates the store file with one record. The opening is local to SetUp, so it is gone
        // before a child opens the same file.
        const LibraryStore::Opening opening =
            LibraryStore::openPersistent(locations_.historyStoreURL, *FileOperations::standard());
        opening.store->insertRecord(TranscriptionRecord::make(
            savedText, std::nullopt, QStringLiteral("en"), 2.0, QStringLiteral("Groq"),
            std::nullopt, std::nullopt, TranscriptQualityState::good, std::nullopt, std::nullopt,
            std::nullopt, false, QDateTime(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc())));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Hands the folder to the ordinary user the child runs as.
    void handOver() const {
        if (geteuid() != 0) {
            return;
        }
        const passwd* const nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        // The iterator visits the contents but not folder_ itself, which is why the folder has its
        // own call below. lchown changes a link and not its target.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_)) {
            ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        ASSERT_EQ(chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    // Runs the child once and returns what it reported, keyed by name. The map is empty if the
    // needed program copy is missing, so the callers' checks then fail on absent values.
    QMap<QString, QString> runApp(const QString& action) const {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(supportVariable),
                           QString::fromStdString((folder_ / "Support").string()));
        environment.insert(QLatin1String(actionVariable), action);
        environment.insert(QStringLiteral("TMPDIR"),
                           QString::fromStdString((folder_ / "tmp").string()));
        child.setProcessEnvironment(environment);
        QStringList arguments{
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=TranscriptionHistoryManagerFailingStoreChild.Run")};
        // Takes the program path off the list, leaving just the test filter as an argument.
        QString program = arguments.takeFirst();
        if (geteuid() == 0) {
            EXPECT_TRUE(programCopy().has_value());
            if (!programCopy()) {
                return {};
            }
            program = QString::fromStdString(programCopy()->program().string());
            // The copied program needs its libraries from the copy too. They go in front of an
            // inherited search path, which is kept.
            const QString libraries =
                QString::fromStdString(programCopy()->libraryFolder().string());
            const QString inherited = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
            environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                               inherited.isEmpty() ? libraries : libraries + u':' + inherited);
            // QProcess holds its own copy of the environment, so the changed one has to be set
            // again.
            child.setProcessEnvironment(environment);
            child.setWorkingDirectory(QString::fromStdString(folder_.string()));
            // The final command is setpriv with the user and group options, then the program, then
            // the filter. setpriv drops the root identity and runs the rest, so file modes apply
            // to the child.
            arguments.prepend(program);
            arguments =
                QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups")} +
                arguments;
            program = QStringLiteral("setpriv");
        }
        child.start(program, arguments);
        EXPECT_TRUE(child.waitForFinished(60'000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0)
            << output.toStdString() << child.readAllStandardError().toStdString();
        QMap<QString, QString> shown;
        for (const QString& line : output.split(u'\n')) {
            if (line.startsWith(QStringLiteral("library "))) {
                // For "library mode=recovery" the sign is at 12: mid(8, 4) gives "mode" and
                // mid(13) gives "recovery". Splitting at the first sign lets a value contain
                // further ones.
                const qsizetype equals = line.indexOf(u'=');
                shown.insert(line.mid(8, equals - 8), line.mid(equals + 1));
            }
        }
        return shown;
    }

    // The new record is in the recovery store and listed with its audio;
    // nothing was written to the saved file.
    void expectRecoveryKeepsTheNewRecord(const QMap<QString, QString>& shown,
                                         const std::string& storeBefore,
                                         const QString& description) const {
        EXPECT_EQ(shown.value(QStringLiteral("mode")), QStringLiteral("recovery"));
        EXPECT_TRUE(shown.value(QStringLiteral("issue"))
                        .startsWith(QStringLiteral("Dantrel could not open its saved Library and "
                                                   "is running in temporary recovery mode.")));
        EXPECT_TRUE(shown.value(QStringLiteral("issue")).contains(description))
            << shown.value(QStringLiteral("issue")).toStdString();
        EXPECT_EQ(shown.value(QStringLiteral("added")), newText);
        // An exact match: the record saved earlier must not appear, since recovery starts from a
        // store of its own.
        EXPECT_EQ(shown.value(QStringLiteral("listed")), newText + QStringLiteral(" +audio"));
        EXPECT_EQ(contents(locations_.historyStoreURL), storeBefore);
    }

    // After a restart the saved file is still as it was and the recording of
    // the record added in recovery is still kept.
    void expectRestartFindsTheStoreAsItWas(const std::string& storeBefore,
                                           const QString& expectedMode,
                                           const QString& expectedList) const {
        const QMap<QString, QString> restarted = runApp(QStringLiteral("reopen"));
        EXPECT_EQ(restarted.value(QStringLiteral("opened-mode")), expectedMode);
        EXPECT_EQ(restarted.value(QStringLiteral("opened-listed")), expectedList);
        // Opening the library again must not remove a recording whose record is no longer listed.
        EXPECT_TRUE(fs::exists(locations_.retainedRecordingsDirectory / audioIdentifier));
        EXPECT_EQ(contents(locations_.historyStoreURL), storeBefore);
    }

    fs::path folder_;
    VelmoraDataLocations locations_;
};

TEST_F(TranscriptionHistoryManagerFailingStoreTest, DamagedPagesAreFoundAtOpening) {
    std::string damaged = contents(locations_.historyStoreURL);
    // Changes one byte inside the 100-byte SQLite header and leaves the length as it was.
    damaged[20] = char(damaged[20] + 16);
    std::ofstream(locations_.historyStoreURL, std::ios::binary | std::ios::trunc) << damaged;
    handOver();

    const QMap<QString, QString> shown = runApp(QStringLiteral("add"));
    EXPECT_EQ(shown.value(QStringLiteral("opened-mode")), QStringLiteral("recovery"));
    expectRecoveryKeepsTheNewRecord(shown, damaged,
                                    QStringLiteral("(database disk image is malformed)"));
    // The damage stays in the file, so the restart enters recovery again, with nothing listed.
    expectRestartFindsTheStoreAsItWas(damaged, QStringLiteral("recovery"), QString());
}

TEST_F(TranscriptionHistoryManagerFailingStoreTest, ReadOnlyStoreFileIsFoundAtOpening) {
    handOver();
    // Set after the hand-over, with no write bit for anyone. The child owns the file but is not
    // root, so the mode binds it.
    fs::permissions(locations_.historyStoreURL,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = contents(locations_.historyStoreURL);

    const QMap<QString, QString> shown = runApp(QStringLiteral("add"));
    EXPECT_EQ(shown.value(QStringLiteral("opened-mode")), QStringLiteral("recovery"));
    expectRecoveryKeepsTheNewRecord(
        shown, before, QStringLiteral("The saved Library cannot be written (Permission denied)"));
    expectRestartFindsTheStoreAsItWas(before, QStringLiteral("recovery"), QString());
}

TEST_F(TranscriptionHistoryManagerFailingStoreTest, FullDiskAtASaveEntersRecoveryWithTheRecord) {
    handOver();
    const std::string before = contents(locations_.historyStoreURL);

    const QMap<QString, QString> shown = runApp(QStringLiteral("addOnFullDisk"));
    EXPECT_EQ(shown.value(QStringLiteral("opened-mode")), QStringLiteral("saved"));
    EXPECT_EQ(shown.value(QStringLiteral("opened-listed")), savedText);
    // The text has no closing bracket, so further detail may follow the error.
    expectRecoveryKeepsTheNewRecord(shown, before, QStringLiteral("(disk I/O error"));
    // Added once, when it was kept: never while the save was failing.
    const QStringList logged = shown.value(QStringLiteral("log")).split(u'|');
    // Stops on a wrong count, because the entries are indexed below. Their order matters: failed
    // save, switch to recovery, then the one successful add.
    ASSERT_EQ(logged.size(), 3) << shown.value(QStringLiteral("log")).toStdString();
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Failed to save context: ")));
    EXPECT_TRUE(logged[1].startsWith(QStringLiteral("Persistent store failed: ")));
    EXPECT_TRUE(logged[1].endsWith(QStringLiteral(" — entering temporary recovery mode")));
    // newText has 30 characters, so the message ends in "(30 characters)".
    EXPECT_EQ(logged[2],
              QStringLiteral("Added transcription record (%1 characters)").arg(newText.size()));
    // The disk has room again: the saved store opens as before; the record
    // of the recovery store lived in memory, its recording is kept.
    expectRestartFindsTheStoreAsItWas(before, QStringLiteral("saved"), savedText);
}

} // namespace transcriptionHistoryManagerFailingStoreTests
} // namespace
} // namespace velmora
