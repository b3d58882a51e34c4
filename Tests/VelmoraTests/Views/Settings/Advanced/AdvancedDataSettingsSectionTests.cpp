/*
 * Runs the data settings section over a real library, preferences file and audio folders in a
 * temporary folder, and checks both its widgets and what its actions leave on disk. A test
 * prepares the files, calls openLibrary(), adds records, and then calls show(), which passes the
 * stores to the section and waits for the first measurement. Actions start through press(), and
 * waitForIdle() turns the event loop until the section is no longer busy. The section, the stores
 * and the test share one preferences store, so a limit changed in a picker reaches the stores when
 * they next ask for it. Large sizes come from sparse files, which need little real disk space.
 */
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Advanced/AdvancedDataSettingsSection.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Settings/Advanced/DataStorageSettings.h"
#include "VelmoraCore/Support/DataManagementSupport.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "Views/FakeFileManager.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;
using Keys = AppPreferencesKeys;

// The section's clock for backups always gives this moment, so the folder name is known
// beforehand: 14:05:09 becomes the 140509 at its end.
const QDateTime backupTime(QDate(2026, 3, 3), QTime(14, 5, 9), QTimeZone::utc());
const QString backupName = QStringLiteral("HistoryBackup-2026-03-03-140509");

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the byte is written before the file is resized.
void writeFile(const fs::path& file, qint64 size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).put('x');
    // Sparse: only the size counts.
    fs::resize_file(file, std::uintmax_t(size));
}

// Empty when the item cannot be read or the file system records no creation time.
std::optional<QDateTime> creationDate(const fs::path& path) {
    const auto attributes = FileOperations::standard()->attributesOfItem(path);
    return attributes ? attributes->creationDate : std::nullopt;
}

// The section over a data folder, a preferences file and a library of the
// test's own: the real library store, its meeting records, retained
// recordings and meeting folders, in a window of its own.
class AdvancedDataSettingsSectionTest : public testing::Test {
protected:
    // The section holds plain pointers to both managers, and the meeting store works on the
    // history manager's library store. So the window goes first, then the meetings, then the
    // history.
    void TearDown() override {
        window.reset();
        meetings.reset();
        history.reset();
    }

    fs::path root() const { return folder.path().toStdString(); }

    // Has to run before addRecord(), addMeeting() and show(), which use the managers made here. A
    // damaged store has to be on disk before this call, as the library is opened here.
    void openLibrary(bool inMemory = false) {
        TranscriptionHistoryManager::Dependencies library{.clock = clock};
        library.fileOperations = FileOperations::standard();
        // A store given here is used in place of one opened from the data folder, so no store file
        // comes into being.
        if (inMemory) {
            library.store = LibraryStore::openInMemory();
        }
        library.retainedRecordingStore = recordings;
        library.dataLocations = locations;
        // Corrections are not under test, so learning one does nothing.
        library.learnCorrection = [](const QString&, const QString&) {
        };
        history = std::make_unique<TranscriptionHistoryManager>(std::move(library));
        MeetingCaptureStore::Dependencies dependencies{.clock = clock};
        // Both managers share one library store, so a meeting saved through one can be read back
        // through the other, as meetingHasAssets() does.
        dependencies.store = history->libraryStore();
        meetings = std::make_unique<MeetingCaptureStore>(std::move(dependencies));
    }
    // A saved store that fails its probe, with its log and shared memory.
    void damageStore() const {
        // Call this before openLibrary(). The family lists the store itself first and then its two
        // companions, so three files exist afterwards, the number that the repair reports as
        // removed.
        fs::create_directories(locations.applicationSupportDirectory);
        const QList<fs::path> family = locations.historyStoreFamilyURLs();
        std::ofstream(family[0], std::ios::binary) << std::string(4096, '\x5a');
        std::ofstream(family[1], std::ios::binary) << "log";
        std::ofstream(family[2], std::ios::binary) << "shm";
    }
    void addRecord(const QString& text) const {
        history->addRecord(text, std::nullopt, QStringLiteral("en"), 2.0,
                           QStringLiteral("Local (whisper.cpp)"), std::nullopt, std::nullopt,
                           TranscriptQualityState::good, std::nullopt, std::nullopt, std::nullopt,
                           false, backupTime);
    }

    // Each call makes a new store over the same folder. The limit is read from the preferences
    // whenever the store asks, so a later change in a picker counts for a store made earlier too.
    MeetingAssetStore meetingAssets() const {
        MeetingAssetStore::Options options;
        options.fileOperations = FileOperations::standard();
        options.baseDirectory = locations.meetingsDirectory;
        options.storageLimitBytesProvider = [defaults = defaults] {
            return AppPreferences(defaults).meetingAssetStorageLimitBytes();
        };
        return MeetingAssetStore(std::move(options));
    }
    // A meeting with one sparse audio file of `size` bytes in its folder,
    // and its record pointing at it; made after the previous one.
    QUuid addMeeting(qint64 size) {
        const QUuid id = QUuid::createUuid();
        // The folder is named after the canonical form of the id that the record gets below, so
        // folder and record belong to the same meeting.
        const fs::path audio = locations.meetingsDirectory /
                               UUIDStringSupport::canonicalString(id).toStdString() / "microphone" /
                               "take.wav";
        writeFile(audio, size);
        MeetingCaptureRecord record = MeetingCaptureRecord::make(
            QStringLiteral("Planning"), backupTime, backupTime, std::nullopt,
            MeetingCaptureStatus::ready, std::nullopt, QStringLiteral("microphone"), std::nullopt);
        // Replaces the id from make(), since the folder above already carries this one.
        record.id = id;
        record.setAssets(
            {MeetingAsset{QUuid::createUuid(), MeetingAssetKind::microphone,
                          QString::fromStdString(audio.string()), std::nullopt, backupTime}});
        meetings->addMeeting(record);
        // Going up twice from take.wav, past "microphone", gives the meeting's own folder, whose
        // creation time is the one to pass.
        waitForLaterTimeStamp(audio.parent_path().parent_path());
        return id;
    }
    // Folders made in quick succession can share a creation time, which would leave open which
    // meeting is older. This makes a probe file over and over until its creation time is strictly
    // later than the folder's. Where no creation time can be read it returns at once, as waiting
    // would never end.
    void waitForLaterTimeStamp(const fs::path& made) const {
        const std::optional<QDateTime> madeAt = creationDate(made);
        const fs::path probe = root() / "probe";
        for (;;) {
            std::ofstream(probe).put('p');
            const std::optional<QDateTime> now = creationDate(probe);
            // Removed in each round so that the next probe is a new file with a creation time of
            // its own.
            fs::remove(probe);
            if (!madeAt || !now || *now > *madeAt) {
                return;
            }
        }
    }
    // Asks the library and not the disk. It is false for a meeting without assets and also for one
    // that is not stored.
    bool meetingHasAssets(const QUuid& id) const {
        const std::optional<MeetingCaptureRecord> stored = history->libraryStore()->meeting(id);
        return stored && !stored->assets().isEmpty();
    }

    // Expects openLibrary() to have run. The section refers to the fixture's stores and clock, and
    // its asset store factory captures the fixture, so the window has to go before any of them.
    AdvancedDataSettingsSection& show(FileManagerReveal::Environment reveal = {}) {
        AdvancedDataSettingsSection::Environment environment;
        environment.defaults = defaults;
        environment.dataLocations = locations;
        environment.historyManager = history.get();
        environment.meetingStore = meetings.get();
        environment.retainedRecordingStore = recordings;
        environment.makeMeetingAssetStore = [this] {
            return meetingAssets();
        };
        environment.now = [] {
            return backupTime;
        };
        environment.fileOperations = FileOperations::standard();
        environment.desktop = test::fileManagerDesktop(std::move(reveal));
        environment.clock = &clock;
        window = std::make_unique<QWidget>();
        window->resize(720, 1100);
        auto* column = new QVBoxLayout(window.get());
        section = new AdvancedDataSettingsSection(std::move(environment));
        column->addWidget(section);
        column->addStretch(1);
        window->show();
        // Waits for the first measurement, so tests can read the usage straight after show(). It
        // is an EXPECT because an ASSERT cannot return from a function that gives back a
        // reference.
        EXPECT_TRUE(waitForIdle());
        return *section;
    }
    bool waitForIdle() const {
        return runEventLoopUntil([this] { return !section->isBusy(); });
    }
    // click() does nothing on a disabled button, so the enabled state is asserted first; otherwise
    // the test would go on as if the action had run.
    void press(const char* name) const {
        QPushButton* button = section->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    QString label(const char* name) const {
        return section->findChild<VLLabel*>(QString::fromLatin1(name))->text();
    }
    QComboBox& picker(const char* name) const {
        return *section->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the signal
    // is sent by hand. The index is set first, so that a listener already finds the new choice in
    // the menu.
    void pick(const char* name, const QString& text) const {
        QComboBox& menu = picker(name);
        const int index = menu.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        menu.setCurrentIndex(index);
        Q_EMIT menu.activated(index);
    }
    bool recoveryCardShown() const {
        return section->findChild<QWidget*>(QStringLiteral("recoveryCard"))->isVisible();
    }
    // The alert's button, once the alert is up.
    static void answer(QMessageBox* alert, const char* button) {
        // Clicks by object name, so the test does not depend on the wording or order of the
        // alert's buttons.
        ASSERT_NE(alert, nullptr);
        alert->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    const test::DesignSystemScope design;
    // Declared before the locations, the preferences and the recordings, whose initialisers all
    // use its path.
    QTemporaryDir folder;
    VelmoraDataLocations locations = VelmoraDataLocations::make(
        fs::path(folder.path().toStdString()) / "data", FileOperations::standard());
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    // The limit is looked up in the preferences on each request. The lambda keeps its own shared
    // pointer to them, so it does not depend on the fixture's member.
    std::shared_ptr<RetainedRecordingStore> recordings = std::make_shared<RetainedRecordingStore>(
        FileOperations::standard(), locations.retainedRecordingsDirectory, [defaults = defaults] {
            return AppPreferences(defaults).retainedRecordingStorageLimitBytes();
        });
    dantrel::test::ManualClock clock;
    std::unique_ptr<TranscriptionHistoryManager> history;
    std::unique_ptr<MeetingCaptureStore> meetings;
    std::unique_ptr<QWidget> window;
    // Owned by the window, and invalid once the window is reset.
    AdvancedDataSettingsSection* section = nullptr;
};

TEST_F(AdvancedDataSettingsSectionTest, ShowsWhereTheDataLiesAndWhatItTakes) {
    openLibrary();
    addRecord(QStringLiteral("kept in the saved store"));
    const MeetingAssetStore store = meetingAssets();
    const fs::path source = root() / "source.wav";
    // One source of 3000 bytes is stored for two meetings and retained once, which gives 6000
    // bytes of meetings and 3000 of recordings. Storing it has to leave the source in place for
    // the next call.
    writeFile(source, 3000);
    store.storeAsset(source, QUuid::createUuid(), MeetingAssetKind::microphone);
    store.storeAsset(source, QUuid::createUuid(), MeetingAssetKind::systemAudio);
    recordings->retainRecording(source);
    writeFile(locations.modelsDirectory / "ggml-base.bin", 1'500'000'000);
    // A link from the meetings folder to a tree outside is never followed.
    writeFile(root() / "outside" / "huge.wav", 9'000'000'000);
    // Following the link would add 9 GB to the 6000 bytes expected for the meetings.
    fs::create_directory_symlink(root() / "outside", locations.meetingsDirectory / "linked");

    show();
    const VelmoraDataUsageSnapshot& snapshot = section->usageSnapshot();
    EXPECT_GT(snapshot.historyStoreBytes, 0);
    EXPECT_TRUE(fs::exists(locations.historyStoreFamilyURLs()[1])) << "the store's -wal";
    EXPECT_EQ(snapshot.meetingsBytes, 6000);
    EXPECT_EQ(snapshot.retainedRecordingsBytes, 3000);
    EXPECT_EQ(snapshot.modelsBytes, 1'500'000'000);
    // The size of the library's own files is not fixed, so the expected text is built from the
    // same snapshot and not written out.
    EXPECT_EQ(label("managedStorageFootprint"),
              QStringLiteral("Current footprint: ") +
                  DataManagementSupport::formattedByteCount(snapshot.totalBytes()));
    EXPECT_EQ(label("meetingAssetsUsage"), "6 KB");
    EXPECT_EQ(label("downloadedModelsUsage"), "1.5 GB");
    // No preferences yet: the defaults.
    EXPECT_EQ(picker("retainedRecordingsLimitPicker").currentText(), "500 MB");
    EXPECT_EQ(picker("meetingAssetsLimitPicker").currentText(), "10 GB");
    EXPECT_FALSE(recoveryCardShown());
    EXPECT_FALSE(section->actionStatus().has_value());
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedDataSection")));

    // Only the refresh points measure again.
    writeFile(locations.modelsDirectory / "ggml-small.bin", 500'000'000);
    // The disk now holds 2 GB of models, but the snapshot stays at 1.5 GB until the refresh.
    EXPECT_EQ(section->usageSnapshot().modelsBytes, 1'500'000'000);
    press("refreshStorageButton");
    // Busy while it measures, unless the measurement came back at once.
    EXPECT_TRUE(section->isBusy() || section->usageSnapshot().modelsBytes == 2'000'000'000);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(section->usageSnapshot().modelsBytes, 2'000'000'000);
}

TEST_F(AdvancedDataSettingsSectionTest, ApplyingLimitsTrimsAudioAndUnlinksTheMeetings) {
    openLibrary();
    // The order matters: addMeeting() makes sure that the second folder is strictly newer, so the
    // trim has a clear oldest one to take.
    const QUuid oldest = addMeeting(3'000'000'000);
    const QUuid newest = addMeeting(3'000'000'000);
    writeFile(locations.retainedRecordingsDirectory / "A.wav", 60'000'000);
    show();

    pick("retainedRecordingsLimitPicker", QStringLiteral("Unlimited"));
    pick("meetingAssetsLimitPicker", QStringLiteral("Unlimited"));
    // Unlimited is stored as 0, and applying it removes nothing.
    EXPECT_EQ(defaults->integer(Keys::retainedRecordingsStorageLimitMB), 0);
    press("applyLimitsButton");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(section->actionStatus(), "Storage limits applied. No cleanup was needed.");

    // The two meetings take 6 GB together, 1 GB over this limit. Removing the older one leaves 3
    // GB, so the newer one stays.
    pick("meetingAssetsLimitPicker", QStringLiteral("5 GB"));
    EXPECT_EQ(defaults->integer(Keys::meetingAssetsStorageLimitMB), 5000);
    press("applyLimitsButton");
    // Checked before the event loop turns: the click itself marks the section busy and blocks the
    // other actions.
    EXPECT_TRUE(section->isBusy());
    EXPECT_FALSE(section->findChild<QPushButton*>("createBackupButton")->isEnabled());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(section->actionStatus(), "Trimmed 1 meeting folders and 0 retained recordings.");
    EXPECT_EQ(label("dataActionStatus"), *section->actionStatus());
    EXPECT_FALSE(meetingHasAssets(oldest)) << "no meeting points at deleted audio";
    EXPECT_TRUE(meetingHasAssets(newest));
    EXPECT_EQ(section->usageSnapshot().meetingsBytes, 3'000'000'000) << "measured again";
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedDataTrimmed")));

    // A limit another part of the system wrote is shown and kept.
    defaults->setInteger(Keys::retainedRecordingsStorageLimitMB, 750);
    // The picker follows a change made directly in the preferences, without a new show() and even
    // for a value other than those picked above.
    EXPECT_EQ(picker("retainedRecordingsLimitPicker").currentText(), "750 MB");
    press("applyLimitsButton");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(defaults->integer(Keys::retainedRecordingsStorageLimitMB), 750);
    // The recording takes 60 MB, well under the 750 MB limit, so applying it leaves the file
    // alone.
    EXPECT_TRUE(fs::exists(locations.retainedRecordingsDirectory / "A.wav"));
}

TEST_F(AdvancedDataSettingsSectionTest, BackupsAreNamedForNowAndFailuresKeepTheSnapshot) {
    openLibrary();
    addRecord(QStringLiteral("worth keeping"));
    show();
    press("createBackupButton");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(section->actionStatus(), QStringLiteral("Saved ") + backupName);
    const fs::path backup = locations.recoveryBackupsDirectory / backupName.toStdString();
    EXPECT_TRUE(fs::exists(backup / "VelmoraHistory.store"));

    // The backups folder cannot be made: the failure is the status line, and
    // nothing is measured again.
    fs::remove_all(locations.recoveryBackupsDirectory);
    // A plain file under the folder's name makes creating the folder fail.
    std::ofstream(locations.recoveryBackupsDirectory) << "not a folder";
    // Written after the last measurement as a marker: a new measurement would show 75 MB in place
    // of the 0 checked below.
    writeFile(locations.modelsDirectory / "ggml-tiny.bin", 75'000'000);
    press("createBackupButton");
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(section->actionStatus().has_value());
    EXPECT_TRUE(section->actionStatus()->startsWith("Backup failed: "))
        << section->actionStatus()->toStdString();
    // The prefix is followed by a reason, not left bare.
    EXPECT_GT(section->actionStatus()->size(), QStringLiteral("Backup failed: ").size());
    EXPECT_EQ(section->usageSnapshot().modelsBytes, 0);
}

TEST_F(AdvancedDataSettingsSectionTest, WithoutAStoreFileThereIsNothingToBackUpAndRevealOpens) {
    // The library lives in memory, so the data folder has no store file to back up or reveal.
    openLibrary(true);
    test::FakeFileManager fileManager;
    // Without its name on the bus the fake would receive no request, and the waits below would
    // only time out.
    ASSERT_TRUE(fileManager.isRegistered());
    FileManagerReveal::Environment reveal;
    reveal.service = fileManager.serviceName();
    show(reveal);
    press("createBackupButton");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(section->actionStatus(),
              "Backup failed: No saved Library store files were found to back up.");

    // No store file: the data folder is opened instead.
    press("savedLibraryRevealButton");
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.shownFolders().isEmpty(); }));
    // The request carries file URLs in fully encoded form, so the expected value is built the same
    // way and holds for temporary paths with special characters too.
    EXPECT_EQ(fileManager.shownFolders().back(),
              QStringList{QUrl::fromLocalFile(QString::fromStdString(
                                                  locations.applicationSupportDirectory.string()))
                              .toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(fileManager.shownItems().isEmpty());
}

TEST_F(AdvancedDataSettingsSectionTest, RevealShowsTheStoreAndOpensFoldersItCreates) {
    openLibrary();
    test::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.isRegistered());
    FileManagerReveal::Environment reveal;
    reveal.service = fileManager.serviceName();
    show(reveal);
    press("savedLibraryRevealButton");
    // The request arrives over the bus, so the event loop has to turn before the fake has recorded
    // it.
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.shownItems().isEmpty(); }));
    EXPECT_EQ(
        fileManager.shownItems().back(),
        QStringList{QUrl::fromLocalFile(QString::fromStdString(locations.historyStoreURL.string()))
                        .toString(QUrl::FullyEncoded)});

    // Makes sure that the folder is missing beforehand, so that finding it afterwards proves that
    // the reveal created it.
    ASSERT_FALSE(fs::exists(locations.meetingsDirectory));
    press("meetingAssetsRevealButton");
    ASSERT_TRUE(runEventLoopUntil([&] { return !fileManager.shownFolders().isEmpty(); }));
    EXPECT_TRUE(fs::is_directory(locations.meetingsDirectory));
    EXPECT_EQ(fileManager.shownFolders().back(),
              QStringList{
                  QUrl::fromLocalFile(QString::fromStdString(locations.meetingsDirectory.string()))
                      .toString(QUrl::FullyEncoded)});

    // Nobody answers on the bus: the folder opener gets the folder.
    const QString record = folder.filePath(QStringLiteral("opened.txt"));
    const QString opener = folder.filePath(QStringLiteral("opener.sh"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // arg() fills in %1, the file to write, and leaves %s for printf. The script writes its first
    // argument there without a newline, so the content can be compared with the path as it is.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
    // Closed before it is run: this flushes the text, and Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FileManagerReveal::Environment nobody;
    nobody.service = QStringLiteral("org.dantrel.test.NoFileManager");
    nobody.folderOpener = opener;
    // The reveal settings are passed in when the section is built, so trying others takes a new
    // section.
    window.reset();
    show(nobody);
    press("openBackupFolderButton");
    // Waits for content and not just for the file, because the shell creates the file empty before
    // printf writes to it. A new QFileInfo in each round avoids reading a cached size.
    ASSERT_TRUE(runEventLoopUntil([&] { return QFileInfo(record).size() > 0; }));
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              QString::fromStdString(locations.recoveryBackupsDirectory.string()));
}

TEST_F(AdvancedDataSettingsSectionTest, TheRecoveryCardBacksUpAndRepairsTheBrokenStore) {
    // Comes before openLibrary(), so that the library finds the damaged files and falls back to
    // temporary recovery.
    damageStore();
    openLibrary();
    ASSERT_TRUE(history->persistenceMode().isTemporaryRecovery());
    show();
    ASSERT_TRUE(recoveryCardShown());
    EXPECT_EQ(label("recoveryMessage"), *history->persistenceIssueMessage());
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedDataRecoveryCard")));

    // A backup copies the files as they are, so it works on a store that cannot be opened.
    press("recoveryCreateBackupButton");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(section->actionStatus(), QStringLiteral("Saved ") + backupName);

    // Cancel changes nothing.
    press("repairSavedStoreButton");
    // The alert does not block: press() has returned and the alert is up, so the test can inspect
    // and answer it.
    ASSERT_NE(section->repairConfirmation(), nullptr);
    EXPECT_EQ(section->repairConfirmation()->windowTitle(), "Repair Saved Library Store");
    EXPECT_TRUE(section->repairConfirmation()->text().startsWith("Dantrel will create"));
    EXPECT_TRUE(
        saveScreenshot(*section->repairConfirmation(), QStringLiteral("AdvancedDataRepairAlert")));
    answer(section->repairConfirmation(), "repairCancelButton");
    EXPECT_TRUE(fs::exists(locations.historyStoreURL));
    EXPECT_EQ(section->actionStatus(), QStringLiteral("Saved ") + backupName);

    press("repairSavedStoreButton");
    ASSERT_TRUE(runEventLoopUntil([this] { return section->repairConfirmation() != nullptr; }));
    answer(section->repairConfirmation(), "repairConfirmButton");
    ASSERT_TRUE(waitForIdle());
    // The clock stands still, so this backup has the same name as the one before, and the existing
    // folder does not make it fail. The 3 files are the store and the two companions written by
    // damageStore().
    EXPECT_EQ(section->actionStatus(),
              QStringLiteral("Saved ") + backupName +
                  " and removed 3 store files. Relaunch Dantrel to rebuild the store.");
    for (const fs::path& file : locations.historyStoreFamilyURLs()) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    // Still in recovery, with nothing left to repair.
    EXPECT_TRUE(recoveryCardShown());
    // The repair needs store files to work on, and all of them are gone.
    EXPECT_FALSE(section->findChild<QPushButton*>("repairSavedStoreButton")->isEnabled());
}

TEST_F(AdvancedDataSettingsSectionTest, TheCardAppearsWhenTheLibraryFailsMidRun) {
    openLibrary();
    show();
    ASSERT_FALSE(recoveryCardShown());
    // No room left for this process's files: the next write fails.
    std::signal(SIGXFSZ, SIG_IGN);
    // A write over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the library can handle.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit drops to zero. A lowered hard limit could not be raised again without
    // privileges, and the rest of the run would be unable to write files.
    const rlimit none{0, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    addRecord(QStringLiteral("written while the disk is full"));
    // The limit holds for the whole process, so it is restored before the first assertion that
    // could leave the test early.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(history->persistenceMode().isTemporaryRecovery());
    // Checked without turning the event loop: the card has to appear as soon as the library
    // reports the failure.
    EXPECT_TRUE(recoveryCardShown());
    EXPECT_EQ(label("recoveryMessage"), *history->persistenceIssueMessage());
}

TEST_F(AdvancedDataSettingsSectionTest, TheResetRemovesTheFifteenKeysAndNothingElse) {
    openLibrary();
    // Only the presence of a key matters here, so each one gets a plain true whatever type its
    // setting has.
    for (const QLatin1StringView key : DataStorageSettings::resetKeys) {
        defaults->setBoolean(QString(key), true);
    }
    // These three settings are not on the reset list and have to come through unchanged.
    defaults->setInteger(Keys::retainedRecordingsStorageLimitMB, 2000);
    defaults->setInteger(Keys::meetingAssetsStorageLimitMB, 25000);
    defaults->setString(Keys::selectedLanguage, QStringLiteral("fr"));
    show();
    // Puts a status line in place first, so that the reset leaving it alone can be told apart from
    // there never having been one.
    press("applyLimitsButton");
    ASSERT_TRUE(waitForIdle());
    const std::optional<QString> earlier = section->actionStatus();
    ASSERT_TRUE(earlier.has_value());

    press("resetSettingsButton");
    ASSERT_NE(section->resetConfirmation(), nullptr);
    EXPECT_EQ(section->resetConfirmation()->windowTitle(), "Reset All Settings");
    EXPECT_TRUE(
        saveScreenshot(*section->resetConfirmation(), QStringLiteral("AdvancedDataResetAlert")));
    answer(section->resetConfirmation(), "resetCancelButton");
    EXPECT_TRUE(defaults->object(Keys::outputFormat).isValid()) << "Cancel keeps everything";

    press("resetSettingsButton");
    ASSERT_TRUE(runEventLoopUntil([this] { return section->resetConfirmation() != nullptr; }));
    answer(section->resetConfirmation(), "resetConfirmButton");
    // No wait comes before this: the reset happens within the click, unlike the actions that
    // measure or copy files.
    EXPECT_EQ(section->actionStatus(), earlier) << "the reset sets no status";
    EXPECT_FALSE(section->isBusy()) << "nor measures again";

    // Opened anew from the same file, so this checks what was written to disk and not just the
    // values in memory.
    const UserDefaultsStore reopened(defaults->filePath());
    for (const QLatin1StringView key : DataStorageSettings::resetKeys) {
        EXPECT_FALSE(reopened.object(QString(key)).isValid()) << key.data();
    }
    EXPECT_EQ(reopened.integer(Keys::retainedRecordingsStorageLimitMB), 2000);
    EXPECT_EQ(reopened.integer(Keys::meetingAssetsStorageLimitMB), 25000);
    EXPECT_EQ(reopened.string(Keys::selectedLanguage), QStringLiteral("fr"));
    // 25000 MB reads as 25 GB, so the picker still shows the kept limit after the reset.
    EXPECT_EQ(picker("meetingAssetsLimitPicker").currentText(), "25 GB");
}

} // namespace
} // namespace velmora
