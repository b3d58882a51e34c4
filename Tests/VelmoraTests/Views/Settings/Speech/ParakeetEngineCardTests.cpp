/*
 * Takes the Parakeet card through download, failure, retry, readiness and removal, over a manager
 * whose package is scripted. The package can hold a fetch or make it fail, so a passing state
 * lasts long enough to be inspected. Waits on its call counts show that a request reached it;
 * running the event loop then lets the card and manager take in the result. The manager is built
 * on first use, so files placed before showCard make it start out ready.
 */
#include "Design/ComponentTestSupport.h"
#include "ParakeetEngineCardFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Settings/Speech/ParakeetEngineCard.h"
#include "VelmoraCore/Support/DataManagementSupport.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {
namespace parakeetEngineCardTests {

using dantrel::test::runEventLoopUntil;
using Case = ParakeetModelState::Case;

// The card is declared last and so destroyed first, while the manager inside model and the clock
// it refers to still exist.
class ParakeetEngineCardTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // The first call also builds the manager through model.manager(), so files that should count
    // from the start must already be in place.
    ParakeetEngineCard& showCard() {
        card = std::make_unique<ParakeetEngineCard>(model.manager(), machineClock_);
        card->resize(520, card->sizeHint().height());
        card->show();
        QCoreApplication::processEvents();
        return *card;
    }

    // The visibility check matters because click() on a hidden button still fires. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void click(const char* name) const {
        auto* button = card->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisibleTo(card.get())) << name;
        button->click();
    }

    // Gives the whole label, such as "Downloading… 13%", not the bare number.
    QString percentage() const {
        return card->findChild<VLLabel*>(QStringLiteral("downloadPercentage"))->text();
    }

    void screenshot(const QString& name) const {
        // The content differs from state to state, so the height is taken afresh from the size
        // hint before the picture is saved.
        card->resize(520, card->sizeHint().height());
        EXPECT_TRUE(
            dantrel::test::saveScreenshot(*card, QStringLiteral("settings-parakeet-") + name));
    }

    test::DesignSystemScope design;
    test::ScriptedParakeetModel model;
    std::unique_ptr<ParakeetEngineCard> card;
};

TEST_F(ParakeetEngineCardTests, PercentagesRoundHalvesAwayFromZero) {
    EXPECT_EQ(ParakeetEngineCard::downloadingText(0), QStringLiteral("Downloading… 0%"));
    // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, where rounding halves to
    // even would give 12.
    EXPECT_EQ(ParakeetEngineCard::downloadingText(0.125), QStringLiteral("Downloading… 13%"));
    // 99.6 rounds up, so the text can read 100% before the download has ended.
    EXPECT_EQ(ParakeetEngineCard::downloadingText(0.996), QStringLiteral("Downloading… 100%"));
    EXPECT_EQ(ParakeetEngineCard::downloadingText(1), QStringLiteral("Downloading… 100%"));
    // Zero and negative sizes give no text at all, rather than a label reading zero bytes.
    EXPECT_EQ(ParakeetEngineCard::sizeText(0), std::nullopt);
    EXPECT_EQ(ParakeetEngineCard::sizeText(-1), std::nullopt);
    EXPECT_EQ(ParakeetEngineCard::sizeText(612'400'000),
              DataManagementSupport::formattedByteCount(612'400'000));
}

TEST_F(ParakeetEngineCardTests, FollowsADownloadThroughAFailureAndARetryToReady) {
    showCard();
    EXPECT_EQ(card->shownCase(), Case::notDownloaded);
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("parakeetTitle"))->text(),
              QStringLiteral("Parakeet · On-device (TorchScript)"));
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("parakeetSubtitle"))->text(),
              QStringLiteral("CPU dictation — near-instant and fully offline. One-time ~600 MB "
                             "download."));
    screenshot(QStringLiteral("not-downloaded"));

    // The report and the hold are set before the click, so the fetch finds them when it starts and
    // stays in the downloading state.
    model.package->progressReports = {0.125};
    model.package->holdFetches();
    click("downloadModelButton");
    model.package->waitForDownloadCalls(1);
    ASSERT_TRUE(
        runEventLoopUntil([&] { return percentage() == QStringLiteral("Downloading… 13%"); }));
    EXPECT_EQ(card->shownCase(), Case::downloading);
    const auto* bar = card->findChild<QProgressBar*>(QStringLiteral("parakeetProgressBar"));
    // The bar follows the fraction itself, 0.125 or one eighth of its maximum, not the rounded 13%
    // of the label.
    EXPECT_EQ(bar->value(), bar->maximum() / 8);
    screenshot(QStringLiteral("downloading"));
    // The fetch is still held here, so 100% comes from rounding 0.996 and does not mean the model
    // is ready.
    model.package->reportLate(0.996);
    ASSERT_TRUE(
        runEventLoopUntil([&] { return percentage() == QStringLiteral("Downloading… 100%"); }));

    // A failure without a message still says something went wrong.
    model.package->fetchFailure = "";
    // Released only after the failure has been set, so the held fetch ends with it.
    model.package->releaseFetches();
    ASSERT_TRUE(runEventLoopUntil([&] { return card->shownCase() == Case::failed; }));
    const auto* failure = card->findChild<VLSymbolLabel*>(QStringLiteral("failureLabel"));
    EXPECT_TRUE(failure->isVisibleTo(card.get()));
    EXPECT_EQ(failure->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(failure->text(), QString());
    screenshot(QStringLiteral("failed"));

    // The failure has to be cleared before the retry, or the second fetch would end the same way.
    // Fetches are no longer held, so this one runs to its end.
    model.package->fetchFailure.reset();
    click("retryButton");
    // The count adds up over the test: the first download and the retry make 2.
    model.package->waitForDownloadCalls(2);
    ASSERT_TRUE(runEventLoopUntil([&] { return card->shownCase() == Case::ready; }));
    const auto* size = card->findChild<VLLabel*>(QStringLiteral("modelSize"));
    EXPECT_TRUE(size->isVisibleTo(card.get()));
    EXPECT_EQ(size->text(),
              DataManagementSupport::formattedByteCount(model.manager().downloadedSizeBytes()));
    screenshot(QStringLiteral("ready"));
}

TEST_F(ParakeetEngineCardTests, RemovesTheModelOnlyAfterConfirmation) {
    model.placeEmptyFiles();
    showCard();
    // Readiness depends on the expected files being present, not on their size, so a model of 0
    // bytes is ready.
    ASSERT_EQ(card->shownCase(), Case::ready);
    // Nothing in the files: no size at all.
    EXPECT_FALSE(card->findChild<VLLabel*>(QStringLiteral("modelSize"))->isVisibleTo(card.get()));
    screenshot(QStringLiteral("ready-empty"));

    click("removeButton");
    QMessageBox* box = card->removeConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Remove the downloaded Parakeet model?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("You can download it again anytime."));
    box->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*box, QStringLiteral("settings-parakeet-remove-alert")));
    box->findChild<QPushButton*>(QStringLiteral("cancelRemoveButton"))->click();
    // The card lets go of the closed box through the event loop. Waiting for that makes sure the
    // next click is answered by a new box.
    ASSERT_TRUE(runEventLoopUntil([&] { return card->removeConfirmation() == nullptr; }));
    EXPECT_TRUE(model.manager().isDownloaded());
    EXPECT_EQ(model.manager().state(), ParakeetModelState::ready());

    click("removeButton");
    card->removeConfirmation()
        ->findChild<QPushButton*>(QStringLiteral("confirmRemoveButton"))
        ->click();
    // Removal does not finish within the click, so the card's return to the not-downloaded state
    // is awaited before the disk is checked.
    ASSERT_TRUE(runEventLoopUntil([&] { return card->shownCase() == Case::notDownloaded; }));
    EXPECT_FALSE(model.manager().isDownloaded());
    // The model's folder itself must be gone, not just the files in it.
    EXPECT_FALSE(std::filesystem::exists(model.manager().modelFolder()));
}

TEST_F(ParakeetEngineCardTests, EachShowingPrewarmsAndHidingLeavesTheDownloadRunning) {
    model.placeEmptyFiles();
    showCard();
    model.package->waitForLoadCalls(1);
    // The call count shows that loading was requested; the manager reports the model as loaded
    // some time later, so both are awaited.
    ASSERT_TRUE(runEventLoopUntil([&] { return model.manager().isLoaded(); }));
    card->hide();
    // Unloading while the card is hidden leaves the second showing something to load, which brings
    // the count to 2.
    dantrel::test::runTask(model.manager().unload());
    card->show();
    model.package->waitForLoadCalls(2);
    ASSERT_TRUE(runEventLoopUntil([&] { return model.manager().isLoaded(); }));

    // A download the card started goes on while the card is away.
    dantrel::test::runTask(model.manager().deleteModel());
    // Holding the fetch keeps the download unfinished while the card is hidden.
    model.package->holdFetches();
    click("downloadModelButton");
    model.package->waitForDownloadCalls(1);
    card->hide();
    // Hiding ends the card's prewarming but must not touch the download, which belongs to the
    // manager.
    EXPECT_TRUE(model.manager().state().isDownloading());
    EXPECT_FALSE(card->isPrewarming());
    model.package->releaseFetches();
    // Waits on the manager, not the card, since the download has to finish while the card is
    // hidden.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return model.manager().state() == ParakeetModelState::ready(); }));
    card->show();
    // Read without running the event loop after show(), so the card must already reflect what
    // happened while it was hidden.
    EXPECT_EQ(card->shownCase(), Case::ready);
}

} // namespace parakeetEngineCardTests
} // namespace
} // namespace velmora
