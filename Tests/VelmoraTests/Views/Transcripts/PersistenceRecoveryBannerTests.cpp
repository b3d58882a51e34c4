/*
 * Drives the recovery banner against real store files on disk: back up, cancel a repair, confirm
 * one, then open the settings. The damage has to be written before the library opens, because the
 * mode is checked straight after opening. The steps share the banner's status text, which supplies
 * the backup's name and shows whether a cancelled repair changed anything. A second test opens an
 * undamaged library and expects no banner.
 */
#include "HistoryViewTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Transcripts/PersistenceRecoveryBanner.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::runEventLoopUntil;

// A saved store that fails its probe, with its write-ahead log and shared
// memory beside it: the library opens in recovery mode.
class PersistenceRecoveryBannerTest : public test::HistoryViewFixture {
protected:
    void damageStore() const {
        // An ofstream does not create directories; without this the writes would fail silently and
        // leave no damaged store.
        fs::create_directories(locations.applicationSupportDirectory);
        const QList<fs::path> family = locations.historyStoreFamilyURLs();
        // The family list is used by position: store, log, shared memory. Each stream is a
        // temporary, so its file is flushed and closed by the end of the statement.
        std::ofstream(family[0], std::ios::binary) << std::string(4096, '\x5a');
        std::ofstream(family[1], std::ios::binary) << "log";
        std::ofstream(family[2], std::ios::binary) << "shm";
    }
    PersistenceRecoveryBanner* banner() const {
        // Looked up afresh on each call and null when no banner shows, so button() and status()
        // may be called only while one does.
        return visible<PersistenceRecoveryBanner>("persistenceRecoveryBanner");
    }
    QPushButton* button(const QString& name) const {
        return banner()->findChild<QPushButton*>(name);
    }
    QString status() const {
        auto* label = banner()->findChild<QLabel*>("persistenceRecoveryStatus");
        // A hidden label reads as empty, whatever text it still holds.
        return label->isVisible() ? label->text() : QString();
    }
};

TEST_F(PersistenceRecoveryBannerTest, BacksUpRepairsAndStaysUntilRelaunch) {
    damageStore();
    openLibrary();
    ASSERT_TRUE(manager->persistenceMode().isTemporaryRecovery());
    showView();
    std::optional<SettingsWindowTab> opened;
    NavigationEnvironment::install(*view, {.showSettingsTab = [&opened](SettingsWindowTab tab) {
        opened = tab;
    }});
    ASSERT_NE(banner(), nullptr);
    EXPECT_TRUE(button("createBackupButton")->isEnabled());
    EXPECT_TRUE(button("repairStoreButton")->isVisible());
    EXPECT_EQ(status(), QString());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, "transcripts-recovery-banner"));

    button("createBackupButton")->click();
    const QString backupStatus = status();
    EXPECT_TRUE(backupStatus.startsWith("Saved ")) << backupStatus.toStdString();
    EXPECT_TRUE(backupStatus.endsWith(".")) << backupStatus.toStdString();
    // mid(6) drops "Saved " and chopped(1) the full stop: "Saved copy-1." gives "copy-1", looked
    // up in the backups directory.
    EXPECT_EQ(fs::exists(locations.recoveryBackupsDirectory /
                         backupStatus.mid(6).chopped(1).toStdString()),
              true);

    // "Repair Store…" only asks; Cancel changes nothing.
    button("repairStoreButton")->click();
    QMessageBox* confirmation = banner()->repairConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->windowTitle(), "Repair Saved Library Store");
    confirmation->findChild<QPushButton*>("repairCancelButton")->click();
    // An unchanged status shows that cancelling reported no new backup.
    EXPECT_EQ(status(), backupStatus);
    EXPECT_TRUE(fs::exists(locations.historyStoreURL));

    wallClock = wallClock.addSecs(5);
    button("repairStoreButton")->click();
    // Runs the event loop until the second confirmation is there; the assertion also guards the
    // dereference on the next line.
    ASSERT_TRUE(runEventLoopUntil([&] { return banner()->repairConfirmation() != nullptr; }));
    banner()->repairConfirmation()->findChild<QPushButton*>("repairConfirmButton")->click();
    const QString repairStatus = status();
    EXPECT_TRUE(repairStatus.startsWith("Saved ")) << repairStatus.toStdString();
    // The three files are those damageStore wrote. The message must report something saved as well
    // as the removal.
    EXPECT_TRUE(
        repairStatus.endsWith(" and removed 3 store files. Relaunch Dantrel to rebuild the store."))
        << repairStatus.toStdString();
    for (const fs::path& file : locations.historyStoreFamilyURLs()) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    EXPECT_FALSE(button("createBackupButton")->isEnabled());
    EXPECT_FALSE(button("repairStoreButton")->isVisible());
    EXPECT_NE(banner(), nullptr) << "the banner stays until the next launch";

    button("openAdvancedButton")->click();
    // The optional stays empty until the callback runs, and an empty one never equals a tab, so
    // this also proves the call was made.
    EXPECT_EQ(opened, SettingsWindowTab::advanced);
}

TEST_F(PersistenceRecoveryBannerTest, AHealthyLibraryShowsNoBanner) {
    openLibrary();
    showView();
    EXPECT_EQ(banner(), nullptr);
}

} // namespace
} // namespace velmora
