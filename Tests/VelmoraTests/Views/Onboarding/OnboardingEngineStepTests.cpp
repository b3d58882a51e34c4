/*
 * Drives the engine step of the onboarding view through its widgets and checks what the user sees
 * there: cards, notes, download status, error row and footer label. Opening the view can by itself
 * start a download of the starter model, so a test prepares models, keys, preferences and the hub
 * before open(), then moves to the step with goTo(). Downloads go to servers on the local machine
 * that deliver, stall, refuse, cut off or do not listen. A click is followed by settle() or by a
 * wait that runs the event loop, except where the state right after the click is what the test
 * looks at. Waits for a retry also advance the harness clock.
 */
#include "OnboardingViewFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RunTask.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Models/AppWorkspaceReadiness.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooterButton.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingDownloadErrorRow.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingEngineRules.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingModelCard.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingModelMenuButton.h"
#include "Velmora/Views/Onboarding/ModelOptionCard.h"
#include "Velmora/Views/Onboarding/OnboardingEngineStep.h"
#include "Velmora/Views/Onboarding/OnboardingReadyStep.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"

#include <QMenu>
#include <QProgressBar>
#include <QTcpServer>
#include <QToolButton>

#include <atomic>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using Preference = OnboardingBackendPreference;
using Status = OnboardingModelCard::Status;

// Position of the engine step as goTo() counts it. The own-keys test also uses engineStep + 1 to
// leave the step and enter it again.
constexpr int engineStep = 3;

// A model hub on 127.0.0.1 that refuses every file with 500, or announces a
// whole file and closes the connection half way.
class FailingModelHub {
public:
    enum class Failure { serverError, cutOff };

    // Registers the one route before the server starts, so the first request already meets the
    // handler. The handler captures `this` and reads the failure kind when a request comes in,
    // which lets a test change the behaviour between two downloads without a new server or
    // address.
    FailingModelHub() {
        server_.routes().Get(
            R"(/hub/(.+))", [this](const httplib::Request&, httplib::Response& response) {
                // Counted before the failure kind is looked at, so a 500 and a cut-off transfer
                // both add one. A download refused before anything is sent leaves the count as it
                // was.
                ++requests_;
                if (failure_ == Failure::serverError) {
                    response.status = 500;
                    response.set_content("unavailable", "text/plain");
                    return;
                }
                // The length given here announces the full 65,536 bytes. The provider then writes
                // the first 32,768 and returns false, on which httplib gives up the response, so
                // the client holds half of what it was promised.
                response.set_content_provider(
                    body_.size(), "application/octet-stream",
                    [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // The order of the operands matters: write() has to run before the closing
                        // `false` decides the result. With `false` in front, short-circuiting
                        // would skip the write and no half file would be sent. A call at a later
                        // offset writes nothing.
                        return offset == 0 && sink.write(body_.data(), body_.size() / 2) && false;
                    });
            });
        server_.start();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/hub").arg(server_.port()); }
    // Takes effect with the next request handled. Set it before the click that starts the
    // download, or that download may still meet the earlier kind of failure.
    void fail(Failure failure) { failure_ = failure; }
    int requests() const { return requests_; }

private:
    const std::string body_ = std::string(64 * 1024, 'g');
    // Atomic, like the counter, because httplib runs handlers on its own threads while the test
    // writes the kind and reads the count from the main thread.
    std::atomic<Failure> failure_ = Failure::serverError;
    std::atomic<int> requests_ = 0;
    // Declared last so that it is destroyed first, while the body, failure kind and counter that
    // the handler reads still exist. Moving it up would destroy those fields ahead of the server.
    dantrel::test::LoopbackHttpServer server_;
};

// Adds to the onboarding fixture what these tests share: access to the step and its model card,
// readings of what is shown, a menu choice, a sign-in, and a model manager with a hub and free
// space of the test's choosing.
class OnboardingEngineStepTest : public test::OnboardingViewFixture {
protected:
    // Looks the widget up by object name on each call instead of keeping a pointer. The result is
    // dereferenced unchecked, so call it after open() has built the view.
    OnboardingEngineStep& step() const {
        return *find<OnboardingEngineStep>("onboardingEngineStep");
    }
    OnboardingModelCard& card() const { return step().modelCard(); }
    // Reads the status from the part of the card that is on screen, not from the model manager, so
    // it checks what the user sees. The first visible name wins: with both the progress bar and
    // the button shown, the answer is `downloading`.
    Status cardStatus() const {
        for (const auto& [name, status] :
             {std::pair{"onboardingModelDownloaded", Status::downloaded},
              std::pair{"onboardingModelProgress", Status::downloading},
              std::pair{"onboardingModelDownloadButton", Status::notDownloaded}}) {
            if (shown(name)) {
                return status;
            }
        }
        // Fails the test without ending it. The value returned next merely lets the caller go on,
        // so a comparison with notDownloaded can pass although this failure was recorded.
        ADD_FAILURE() << "the model card shows no status";
        return Status::notDownloaded;
    }
    // Lists the visible ones among nine watched widgets, in the order written here and not in
    // layout order; "onboardingCloudNote" becomes "CloudNote". Tests compare the whole list, so a
    // part that should be hidden fails the comparison as surely as a missing one. A new part of
    // the step goes unnoticed until its name is added.
    QStringList visibleParts() const {
        QStringList parts;
        for (const char* name :
             {"onboardingCloudNote", "onboardingAutomaticCard", "onboardingHostedCard",
              "onboardingOwnKeysLink", "onboardingHostedDetails", "onboardingHostedSignedIn",
              "onboardingModelCard", "onboardingDownloadErrorRow", "onboardingSetupNote"}) {
            if (shown(name)) {
                parts << QString::fromLatin1(name).remove(QStringLiteral("onboarding"));
            }
        }
        return parts;
    }
    // Finds the entry by the model id in its data, since the text carries the display name and
    // size. The action is triggered without opening the popup, and the loop ends there, so no
    // further entry is touched once the choice has taken effect.
    void chooseFromMenu(const QString& id) {
        for (QAction* entry : card().menu().actions()) {
            if (entry->data().toString() == id) {
                entry->trigger();
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry for " << id.toStdString();
    }
    // Switches the model manager over to `base`, with the free space that
    // `freeSpace` holds at each download.
    void useHub(const QString& base) {
        // Call this before open(): the replacement below destroys the manager that the harness
        // held, and opening the view can already start the starter download. Defaults, folder and
        // clock come from the harness, so harness.clock.advance() reaches this manager too.
        WhisperModelManager::Environment models;
        models.defaults = harness.defaults;
        models.modelsDirectory = harness.folder.filePath(QStringLiteral("Models"));
        models.modelHubBase = base;
        // Captures the fixture and not the value, so a test can change `freeSpace` between two
        // tries. A copy would keep the 50 MB of the refused-download test, and its retry would be
        // turned down for lack of room again.
        models.freeSpaceProbe = [this](const QString&) {
            return freeSpace;
        };
        models.clock = &harness.clock;
        harness.modelManager = std::make_unique<WhisperModelManager>(models);
    }
    // An ASSERT in a helper leaves the helper alone, not the test that called it. After a failed
    // sign-in the test goes on and its later checks fail as well, so read the first failure.
    void signIn() {
        test::TaskProbe<std::optional<AccountManagerError>> probe(
            accounts.manager->signInWithGoogle());
        ASSERT_TRUE(probe.waitForEnd());
        ASSERT_TRUE(accounts.manager->currentAccount().has_value());
    }

    // 2^40 bytes, about 1.1 TB, leaves room for the largest model in the menu at 2.9 GB. The shift
    // starts from a qint64 because shifting a plain 32-bit int by 40 is undefined.
    std::optional<qint64> freeSpace = qint64{1} << 40;
};

// Follows two models at once: the starter, whose download begins without a click, and a larger one
// picked from the menu, which waits for its button. The card describes the picked model while the
// manager goes on with the other.
TEST_F(OnboardingEngineStepTest, TheStarterDownloadsWhileAnotherPickedModelWaitsForItsButton) {
    open();
    // Waiting for the request before moving on makes sure the starter download is under way when
    // the step is first shown. Without it the status checked further down would depend on timing.
    ASSERT_TRUE(runEventLoopUntil([&] { return hub.requests() == 1; }));
    goTo(engineStep);

    EXPECT_EQ(text("onboardingStepBody"),
              QStringLiteral("Download one small Whisper model now so your first dictation works "
                             "on this computer without sending audio to a provider."));
    EXPECT_EQ(step().automaticCard().label(), QStringLiteral("Whisper on this computer"));
    EXPECT_EQ(step().automaticCard().subtitle(),
              QStringLiteral("Install a local model before first dictation"));
    EXPECT_TRUE(step().automaticCard().isSelected());
    EXPECT_EQ(visibleParts(),
              QStringList({"AutomaticCard", "HostedCard", "ModelCard", "SetupNote"}));
    EXPECT_EQ(text("onboardingSetupNote"),
              QStringLiteral("Setup won’t finish until at least one Whisper model is installed."));
    EXPECT_EQ(card().menuButton().text(), QStringLiteral("Small"));
    EXPECT_TRUE(shown("onboardingStarterBadge"));
    EXPECT_EQ(text("onboardingModelDetail"),
              QStringLiteral("466 MB · 82% accuracy · Works offline after download"));
    // The expected value is worked out from the catalogue: the hint appears when the preferred
    // upgrade is some model other than the starter. Should the catalogue prefer ggml-small itself,
    // the hint has to be hidden.
    const WhisperModel upgrade = WhisperModelCatalog::preferredUpgradeModel();
    EXPECT_EQ(shown("onboardingUpgradeHint"), upgrade.id != QStringLiteral("ggml-small"));
    EXPECT_EQ(cardStatus(), Status::downloading);
    EXPECT_EQ(find<QProgressBar>("onboardingModelProgress")->width(),
              OnboardingModelCard::progressBarWidth);
    screenshot(QStringLiteral("onboarding-engine-step-starter-downloading"));

    // The menu lists the catalogue and marks the shown model.
    const QList<QAction*> entries = card().menu().actions();
    // An ASSERT, because back() on an empty list is undefined. The next check also pins Large V3
    // as the last entry, which the icon check after the menu choice relies on.
    ASSERT_EQ(entries.size(), WhisperModelCatalog::allModels().size());
    EXPECT_EQ(entries.back()->text(), QStringLiteral("Large V3 — 2.9 GB"));
    for (const QAction* entry : entries) {
        // The equality tests both directions: the entry for ggml-small must have an icon, and
        // every other entry must have none.
        EXPECT_EQ(!entry->icon().isNull(), entry->data().toString() == QStringLiteral("ggml-small"))
            << entry->text().toStdString();
    }

    chooseFromMenu(QStringLiteral("ggml-large-v3"));
    EXPECT_EQ(view->state().selectedLocalModelID(), QStringLiteral("ggml-large-v3"));
    EXPECT_EQ(card().menuButton().text(), QStringLiteral("Large V3"));
    EXPECT_FALSE(shown("onboardingStarterBadge"));
    EXPECT_EQ(text("onboardingModelDetail"),
              QStringLiteral("2.9 GB · 98% accuracy · Works offline after download"));
    EXPECT_EQ(cardStatus(), Status::notDownloaded);
    // The footer follows the model shown on the card, even though another one is downloading at
    // that moment.
    EXPECT_EQ(primaryLabel(), QStringLiteral("Download Large V3"));
    EXPECT_TRUE(harness.modelManager->downloadProgress().contains(QStringLiteral("ggml-small")))
        << "picking another model leaves the starter download running";
    // The actions are fetched anew, as `entries` was taken before the choice. The mark must now be
    // on the last entry, Large V3.
    EXPECT_FALSE(card().menu().actions().back()->icon().isNull());
    screenshot(QStringLiteral("onboarding-engine-step-large-picked"));

    // Its own button starts it; the card follows.
    find<QPushButton>("onboardingModelDownloadButton")->click();
    settle();
    EXPECT_EQ(cardStatus(), Status::downloading);
    EXPECT_TRUE(harness.modelManager->downloadProgress().contains(QStringLiteral("ggml-large-v3")));
}

// Choosing another route stops the running download. That stop is the user's own doing, so it must
// not come back as a failure when the local route is chosen again.
TEST_F(OnboardingEngineStepTest, AStoppedStarterDownloadLeavesNoErrorBehind) {
    open();
    ASSERT_TRUE(runEventLoopUntil([&] { return hub.requests() == 1; }));
    // The link to the user's own keys is offered for a provider with both a key and consent to
    // send audio, so both are in place before the step is entered.
    ASSERT_TRUE(keys.setAPIKey(QStringLiteral("sk-test"), CloudProvider::openAI));
    CloudProviderConsent(harness.preferences)
        .acknowledge(CloudProvider::openAI, CloudProviderConsent::ContentType::transcriptionAudio);
    goTo(engineStep);

    step().ownKeysLink().click();
    settle();
    EXPECT_EQ(view->state().selectedBackendPreference(), Preference::cloud);
    EXPECT_FALSE(harness.modelManager->downloadProgress().contains(QStringLiteral("ggml-small")));
    // Here the wait is meant to run out. A stopped transfer could report its error on a later turn
    // of the event loop, which an immediate check would miss, so the loop runs for the full 300 ms
    // and the condition must stay false.
    EXPECT_FALSE(runEventLoopUntil(
        [&] { return harness.modelManager->downloadError().has_value(); }, 300ms));

    step().automaticCard().click();
    settle();
    EXPECT_EQ(view->state().selectedBackendPreference(), Preference::automatic);
    EXPECT_FALSE(shown("onboardingDownloadErrorRow"));
    // Coming back to the local route shows the download button again, so the stopped download has
    // not resumed on its own.
    EXPECT_EQ(cardStatus(), Status::notDownloaded);
}

// Takes one view through three failures in turn: no room on disk, an answer of 500 and a transfer
// cut off half way. The hub's request count goes 0, 1, 2 along the way, and the wait for the
// second request depends on that.
TEST_F(OnboardingEngineStepTest, ARefusedOrBrokenDownloadShowsItsMessageUntilARetry) {
    FailingModelHub failing;
    useHub(failing.base());
    harness.preferences.setDantrelCloudFeatureEnabled(false);
    // Set before open(), since the starter download asks for the free space as soon as it begins.
    // The message counts in decimal units, so 50,000,000 bytes read as 50 MB.
    freeSpace = 50'000'000;
    open();
    goTo(engineStep);

    // Too little room: refused at once, the card still offers its button,
    // and the user may go on without a model.
    EXPECT_EQ(failing.requests(), 0);
    EXPECT_EQ(visibleParts(),
              QStringList({"CloudNote", "AutomaticCard", "ModelCard", "DownloadErrorRow"}));
    EXPECT_TRUE(shown("onboardingSkipDownloadButton"));
    EXPECT_EQ(step().errorRow().message(),
              QStringLiteral("Not enough disk space. Need 466 MB but only 50 MB available."));
    EXPECT_EQ(cardStatus(), Status::notDownloaded);
    screenshot(QStringLiteral("onboarding-engine-step-download-error"));
    // The whole step, the part below the fold included.
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        step(), QStringLiteral("onboarding-engine-step-download-error-whole-step")));

    // Retrying says it tries while the server is asked, then shows the
    // server's refusal.
    freeSpace = qint64{1} << 40;
    find<QPushButton>("onboardingRetryDownloadButton")->click();
    // No event loop runs between the click and this check, so the row has to change within the
    // click itself. Otherwise the old error would stay on screen until the server answered.
    EXPECT_TRUE(step().errorRow().isTrying());
    EXPECT_EQ(step().errorRow().message(), QStringLiteral("Trying the download again…"));
    EXPECT_EQ(cardStatus(), Status::downloading);
    // Each poll runs the event loop and moves the harness clock on by 100 ms, so the trying state
    // can end whether it waits for the server or for that clock. Ten polls make one second of
    // harness time, however long they really take.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(100ms);
        return !step().errorRow().isTrying();
    }));
    EXPECT_EQ(
        step().errorRow().message(),
        QStringLiteral("Download failed for Small: server replied 500 Internal Server Error"));
    EXPECT_EQ(cardStatus(), Status::notDownloaded);
    EXPECT_TRUE(shown("onboardingSkipDownloadButton")) << "whatever the hub said";

    // A transfer cut off half way is a failed download, not a small model.
    failing.fail(FailingModelHub::Failure::cutOff);
    find<QPushButton>("onboardingRetryDownloadButton")->click();
    // The disk refusal sent no request and the first retry sent one, so a count of two proves that
    // this retry reached the hub and met the cut-off.
    ASSERT_TRUE(runEventLoopUntil([&] { return failing.requests() == 2; }));
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(100ms);
        return !step().errorRow().isTrying();
    }));
    // Compares just the start of the message: what follows the colon describes the broken transfer
    // and is left open here.
    EXPECT_TRUE(
        step().errorRow().message().startsWith(QStringLiteral("Download failed for Small: ")))
        << step().errorRow().message().toStdString();
    // The 32 KiB that did arrive must not be listed as an installed model.
    EXPECT_EQ(harness.modelManager->downloadedModels(), QList<WhisperModel>());
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        step(), QStringLiteral("onboarding-engine-step-download-cut-off-whole-step")));

    // Another route hides the local section and its error.
    harness.preferences.setDantrelCloudFeatureEnabled(true);
    // Set on the state directly, because a click on the hosted card without an account opens the
    // sign-in sheet and leaves the route unchanged. The feature is switched back on first so that
    // the hosted card is there to be shown.
    view->state().setSelectedBackendPreference(Preference::hostedCloud);
    settle();
    EXPECT_EQ(visibleParts(), QStringList({"AutomaticCard", "HostedCard", "HostedDetails"}));
}

// The model hub out of reach (nothing listens on its port): the step says
// the download needs the network and lets the user retry, or go on and
// finish without a model, which the home then asks for.
TEST_F(OnboardingEngineStepTest, OfflineTheStepOffersRetryAndSkipAndTheRunFinishesWithoutAModel) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port is read while the server still listens, as serverPort() returns 0 after close().
    // Listening first lets the system pick a free port, and closing it leaves an address where a
    // connection is refused at once.
    const QString closedBase = QStringLiteral("http://127.0.0.1:%1/hub").arg(closed.serverPort());
    closed.close();
    useHub(closedBase);
    harness.preferences.setDantrelCloudFeatureEnabled(false);
    open();
    ASSERT_TRUE(runEventLoopUntil([&] {
        return harness.modelManager->downloadError().has_value();
    })) << "the starter download fails at once";
    goTo(engineStep);

    // Written out in full, whereas the test of repeated offline retries takes the text from
    // OnboardingEngineRules. A change of wording therefore has to be made here as well.
    const QString offline =
        QStringLiteral("Downloading a Whisper model needs a network connection. Connect to the "
                       "internet and retry, or skip for now and download a model later in "
                       "Setup.");
    EXPECT_EQ(visibleParts(),
              QStringList({"CloudNote", "AutomaticCard", "ModelCard", "DownloadErrorRow"}))
        << "no note that setup cannot finish";
    EXPECT_EQ(step().errorRow().message(), offline);
    EXPECT_TRUE(shown("onboardingRetryDownloadButton"));
    EXPECT_TRUE(shown("onboardingSkipDownloadButton"));
    EXPECT_EQ(cardStatus(), Status::notDownloaded);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Retry download"))
        << "the footer's button belongs to the card that says the network is missing";
    // The time itself is left open here; the tests that set `timeOfDay` compare the whole text.
    EXPECT_TRUE(step().errorRow().lastTry().startsWith(QStringLiteral("Last tried at ")));
    screenshot(QStringLiteral("onboarding-engine-step-offline"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        step(), QStringLiteral("onboarding-engine-step-offline-whole-step")));

    // Retrying from the footer asks again, says the same and brings the
    // row into view.
    pressPrimary();
    EXPECT_EQ(hub.requests(), 0) << "the model manager asks its own hub";
    ASSERT_TRUE(runEventLoopUntil([&] { return shown("onboardingDownloadErrorRow"); }));
    settle();
    EXPECT_EQ(step().errorRow().message(), offline);
    // shown() would not be enough: a widget scrolled out of its viewport still counts as visible
    // in Qt, while its visibleRegion() is empty.
    EXPECT_FALSE(find<QPushButton>("onboardingSkipDownloadButton")->visibleRegion().isEmpty())
        << "Skip is within sight";
    screenshot(QStringLiteral("onboarding-engine-step-offline-after-retry"));
    // Retrying from the card keeps the card in view, saying it is trying,
    // then shows it again with the time of that try.
    find<QPushButton>("onboardingRetryDownloadButton")->click();
    EXPECT_TRUE(shown("onboardingDownloadErrorRow"));
    EXPECT_TRUE(step().errorRow().isTrying());
    EXPECT_EQ(step().errorRow().message(), QStringLiteral("Trying to reach the model hub again…"));
    // While a try runs the button is disabled, so a second click cannot start another one.
    EXPECT_FALSE(find<QPushButton>("onboardingRetryDownloadButton")->isEnabled());
    EXPECT_EQ(find<QPushButton>("onboardingRetryDownloadButton")->text(),
              QStringLiteral("Trying again…"));
    screenshot(QStringLiteral("onboarding-engine-step-offline-trying"));
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(100ms);
        return !step().errorRow().isTrying();
    }));
    EXPECT_TRUE(shown("onboardingDownloadErrorRow"));
    EXPECT_EQ(step().errorRow().message(), offline);
    EXPECT_TRUE(step().errorRow().lastTry().startsWith(QStringLiteral("Last tried at ")));
    EXPECT_TRUE(find<QPushButton>("onboardingRetryDownloadButton")->isEnabled());

    // Skipping goes on without a model and without a test to run.
    find<QPushButton>("onboardingSkipDownloadButton")->click();
    settle();
    ASSERT_EQ(view->currentStepKind(), Step::modes);
    // The state records the skip, and the run then passes over the test step in both directions.
    EXPECT_TRUE(view->state().engineSetupSkipped());
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::ready) << "nothing to verify with";
    screenshot(QStringLiteral("onboarding-ready-after-offline-skip"));
    find<QPushButton>("onboardingBackButton")->click();
    settle();
    ASSERT_EQ(view->currentStepKind(), Step::modes) << "the test is passed over going back too";
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::ready);
    // Nothing can transcribe: the step says so and offers to finish anyway.
    const auto* ready = view->findChild<OnboardingReadyStep*>();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->header().title().text(), QStringLiteral("Nothing can transcribe yet"));
    EXPECT_TRUE(ready->header().body()->text().startsWith(
        QStringLiteral("Download one Whisper model so dictation can start instantly without "
                       "asking you to switch engines. This computer cannot reach the model hub "
                       "now")));
    EXPECT_FALSE(shown("onboardingModelTip"));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Finish without an engine"));
    pressPrimary();
    EXPECT_EQ(completions, 1);

    // Reads the flag through a store opened separately, which shows that finishing wrote it to the
    // settings and did not just keep it in the view's memory.
    const std::unique_ptr<UserDefaultsStore> stored = harness.reopenedSettings();
    EXPECT_TRUE(stored->boolean(QString(AppPreferencesKeys::hasCompletedOnboarding)));
    EXPECT_EQ(state().enginePreference(), TranscriptionEnginePreference::automatic);
    EXPECT_TRUE(harness.modelManager->downloadedModels().isEmpty());
    const AppInstallContext installed(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                      CodeSignatureStability::unknown());
    // Evaluated from the same app state, model manager, permissions and history that the run
    // leaves behind, so the result is what the home would say after finishing without a model.
    const WorkspaceReadiness home = AppWorkspaceReadiness::evaluate({
        .appState = state(),
        .modelManager = *harness.modelManager,
        .permissions = *permissions,
        .history = *harness.history,
        .installContext = installed,
    });
    EXPECT_EQ(home.state.kind(), WorkspaceReadiness::State::Kind::localModelRequired)
        << home.headline.toStdString();
    EXPECT_EQ(home.headline, QStringLiteral("Choose a Whisper model"));
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(home.engine.has_value());
    EXPECT_EQ(home.engine->fixTitle(), QStringLiteral("Download Small (466 MB)"))
        << "the home offers the model onboarding named";
}

// The hub answers 403, as it does for a client it will not serve: the step
// offers "Skip for now" beside "Retry download", each retry says it tries
// and then names its own time, and a skipped setup finishes without an
// engine, the home then offering the download.
TEST_F(OnboardingEngineStepTest, ARefusedDownloadOffersSkipAndEachRetryStampsItsTime) {
    dantrel::test::LoopbackModelHub refusing({});
    useHub(refusing.base("refused"));
    harness.preferences.setDantrelCloudFeatureEnabled(false);
    open();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return harness.modelManager->downloadError().has_value(); }));
    goTo(engineStep);

    const QString refusal =
        QStringLiteral("Download failed for Small: server replied 403 Forbidden");
    EXPECT_EQ(visibleParts(),
              QStringList({"CloudNote", "AutomaticCard", "ModelCard", "DownloadErrorRow"}))
        << "no note that setup cannot finish";
    EXPECT_EQ(step().errorRow().message(), refusal);
    EXPECT_TRUE(shown("onboardingRetryDownloadButton"));
    EXPECT_TRUE(shown("onboardingSkipDownloadButton"));
    // The test has not touched `timeOfDay` yet, so this is the time the fixture starts with.
    EXPECT_EQ(step().errorRow().lastTry(), QStringLiteral("Last tried at 14:03:12."));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Retry download"));
    screenshot(QStringLiteral("onboarding-engine-step-refused"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        step(), QStringLiteral("onboarding-engine-step-refused-whole-step")));

    struct Retry {
        const char* from;
        QTime at;
    };
    // Each retry has a time of its own, so a stamp left over from an earlier try fails the
    // comparison: after the footer's retry the row must read 14:07:03, not 14:05:40.
    const Retry retries[] = {{"card", QTime(14, 5, 40)}, {"footer", QTime(14, 7, 3)}};
    // The starter's own refusal is already in this count. Starting from it, the loop can demand
    // exactly one more refusal for each retry.
    int requests = refusing.refusals();
    for (const Retry& retry : retries) {
        SCOPED_TRACE(retry.from);
        // Set before the click, so the stamp comes out the same whether it is taken when the try
        // starts or when it ends.
        timeOfDay = retry.at;
        if (QString::fromLatin1(retry.from) == QStringLiteral("card")) {
            find<QPushButton>("onboardingRetryDownloadButton")->click();
        } else {
            // A bare click and a single processEvents() keep the test close to the moment of the
            // press, where the trying state can still be seen. The harness clock stands still
            // until the wait further down.
            primary().click();
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(step().errorRow().isTrying());
        EXPECT_EQ(step().errorRow().message(), QStringLiteral("Trying the download again…"));
        EXPECT_FALSE(shown("onboardingSkipDownloadButton")) << "Skip waits for the outcome";
        if (QString::fromLatin1(retry.from) == QStringLiteral("card")) {
            screenshot(QStringLiteral("onboarding-engine-step-refused-trying"));
        }
        // Waits for the row to stop trying and for the manager to hold an error, so the checks
        // that follow look at a finished try and not at a moment in between.
        ASSERT_TRUE(runEventLoopUntil([&] {
            harness.clock.advance(100ms);
            return !step().errorRow().isTrying() &&
                   harness.modelManager->downloadError().has_value();
        }));
        EXPECT_EQ(refusing.refusals(), ++requests);
        EXPECT_EQ(step().errorRow().message(), refusal);
        EXPECT_EQ(step().errorRow().lastTry(), QStringLiteral("Last tried at ") +
                                                   retry.at.toString(QStringLiteral("HH:mm:ss")) +
                                                   QStringLiteral("."));
        EXPECT_TRUE(shown("onboardingSkipDownloadButton"));
    }
    screenshot(QStringLiteral("onboarding-engine-step-refused-after-retries"));

    find<QPushButton>("onboardingSkipDownloadButton")->click();
    settle();
    ASSERT_EQ(view->currentStepKind(), Step::modes);
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::ready);
    const auto* ready = view->findChild<OnboardingReadyStep*>();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->header().title().text(), QStringLiteral("Nothing can transcribe yet"));
    // The end of the text depends on what went wrong: here the download did not succeed, while
    // after an offline skip the text says that the hub cannot be reached.
    EXPECT_TRUE(ready->header().body()->text().endsWith(
        QStringLiteral(" The model download did not succeed: finish without an engine, and the "
                       "home screen offers the download again.")));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Finish without an engine"))
        << "another refused download would hold the user here";
    screenshot(QStringLiteral("onboarding-ready-after-refused-download"));
    pressPrimary();
    EXPECT_EQ(completions, 1);
}

// Offline, each retry, from the card or the footer, says it is trying for a
// moment even though the refusal comes at once, then names its own time.
TEST_F(OnboardingEngineStepTest, EachOfflineRetrySaysItIsTryingThenStampsItsOwnTime) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedBase = QStringLiteral("http://127.0.0.1:%1/hub").arg(closed.serverPort());
    closed.close();
    useHub(closedBase);
    harness.preferences.setDantrelCloudFeatureEnabled(false);
    open();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return harness.modelManager->downloadError().has_value(); }));
    goTo(engineStep);
    EXPECT_EQ(step().errorRow().lastTry(), QStringLiteral("Last tried at 14:03:12."));

    struct Retry {
        const char* from;
        QTime at;
    };
    // The card comes round a second time after the footer, so the third try shows that a retry
    // from one button leaves the other working and the stamp still moving.
    const Retry retries[] = {
        {"card", QTime(14, 5, 40)}, {"footer", QTime(14, 7, 3)}, {"card", QTime(14, 9, 58)}};
    for (const Retry& retry : retries) {
        SCOPED_TRACE(retry.from);
        timeOfDay = retry.at;
        if (QString::fromLatin1(retry.from) == QStringLiteral("card")) {
            find<QPushButton>("onboardingRetryDownloadButton")->click();
        } else {
            primary().click();
        }
        // The refusal may well be back already; the row still says it tries.
        QCoreApplication::processEvents();
        EXPECT_TRUE(step().errorRow().isTrying());
        EXPECT_EQ(step().errorRow().message(),
                  QStringLiteral("Trying to reach the model hub again…"));
        EXPECT_FALSE(find<QPushButton>("onboardingRetryDownloadButton")->isEnabled());
        ASSERT_TRUE(runEventLoopUntil([&] {
            harness.clock.advance(100ms);
            return !step().errorRow().isTrying() &&
                   harness.modelManager->downloadError().has_value();
        }));
        EXPECT_EQ(step().errorRow().message(), OnboardingEngineRules::offlineDownloadMessage());
        EXPECT_EQ(step().errorRow().lastTry(), QStringLiteral("Last tried at ") +
                                                   retry.at.toString(QStringLiteral("HH:mm:ss")) +
                                                   QStringLiteral("."));
        // The next round depends on this as well: click() does nothing on a disabled button, so a
        // button left disabled would start no further try.
        EXPECT_TRUE(find<QPushButton>("onboardingRetryDownloadButton")->isEnabled());
        EXPECT_EQ(primaryLabel(), QStringLiteral("Retry download"));
    }
    screenshot(QStringLiteral("onboarding-engine-step-offline-third-retry"));
}

// A downloaded model that would not load is no engine: the route does not
// call itself ready, the card offers the model again and the footer
// downloads it instead of going on.
TEST_F(OnboardingEngineStepTest, AModelThatWouldNotLoadIsOfferedAgainNotReady) {
    const WhisperModel small = WhisperModelCatalog::firstRunStarterModel();
    harness.placeBrokenModel(small.id);
    harness.rescan();
    // The load has to fail before open(), so that the view meets a model already known to be
    // damaged and not just a file that is present.
    EXPECT_THROW(dantrel::test::runTask(harness.modelManager->loadModel(small)), WhisperError);
    ASSERT_TRUE(harness.modelManager->isDamaged(small));
    open();
    goTo(engineStep);

    EXPECT_EQ(step().automaticCard().subtitle(), QStringLiteral("Small would not load"));
    EXPECT_EQ(cardStatus(), Status::notDownloaded) << "no tick for a file that would not load";
    EXPECT_EQ(find<QPushButton>("onboardingModelDownloadButton")->text(),
              QStringLiteral("Download again"));
    EXPECT_TRUE(shown("onboardingSetupNote"));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Download Small"));
    screenshot(QStringLiteral("onboarding-engine-step-damaged-model"));

    pressPrimary();
    // The press starts a download and must not move on: the damaged file does not count as an
    // installed model.
    EXPECT_EQ(view->currentStepKind(), Step::engine);
    ASSERT_TRUE(runEventLoopUntil([&] { return hub.requests() == 1; }))
        << "the footer downloads the model again";
    EXPECT_EQ(cardStatus(), Status::downloading);
}

TEST_F(OnboardingEngineStepTest, TheBarFollowsTheDownloadAndAFileThatIsNoModelIsReported) {
    // Two million bytes are far below the 466 MB expected of this model, so the file can arrive
    // whole and still be turned down for its size.
    dantrel::test::LoopbackModelHub slowHub({{"ggml-small.bin", std::string(2'000'000, 'x')}});
    useHub(slowHub.base("slow"));
    open();
    goTo(engineStep);
    const auto& bar = *find<QProgressBar>("onboardingModelProgress");
    // The bar measures against the size of the file being sent, not the catalogue's figure: 2 MB
    // is under half a percent of 466 MB and could not bring it to the middle.
    ASSERT_TRUE(runEventLoopUntil([&] { return bar.value() >= bar.maximum() / 2; }));
    EXPECT_EQ(cardStatus(), Status::downloading);
    // The hub holds back the rest until release(), so the bar has to stop short of its end here.
    EXPECT_LT(bar.value(), bar.maximum());
    screenshot(QStringLiteral("onboarding-engine-step-half-downloaded"));

    slowHub.release();
    ASSERT_TRUE(runEventLoopUntil([&] { return shown("onboardingDownloadErrorRow"); }));
    EXPECT_EQ(step().errorRow().message(),
              QStringLiteral("Downloaded model is too small (2 MB vs expected 466 MB). The "
                             "download may be incomplete."));
    EXPECT_EQ(cardStatus(), Status::notDownloaded);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Retry download"));
}

TEST_F(OnboardingEngineStepTest, AnInstalledModelMakesTheRouteReadyWhicheverModelIsShown) {
    harness.placeModel(QStringLiteral("ggml-small"));
    // The file is put in the folder directly, so the manager has to scan again before open() for
    // the view to find it installed.
    harness.rescan();
    open();
    goTo(engineStep);
    EXPECT_EQ(step().automaticCard().subtitle(), QStringLiteral("Whisper model ready"));
    EXPECT_EQ(cardStatus(), Status::downloaded);
    EXPECT_FALSE(shown("onboardingSetupNote"));
    screenshot(QStringLiteral("onboarding-engine-step-model-ready"));

    chooseFromMenu(QStringLiteral("ggml-tiny"));
    EXPECT_EQ(cardStatus(), Status::notDownloaded);
    EXPECT_EQ(step().automaticCard().subtitle(), QStringLiteral("Whisper model ready"));
    // With Small installed, showing the missing Tiny model does not turn the footer into a
    // download button. In the starter test, where nothing was installed, picking Large V3 did.
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
}

TEST_F(OnboardingEngineStepTest, TheHostedCardAsksForASignInThenShowsTheAccount) {
    harness.placeModel(QStringLiteral("ggml-tiny"));
    harness.rescan();
    open();
    goTo(engineStep);
    ASSERT_TRUE(step().hostedCard().isVisible());
    EXPECT_EQ(step().hostedCard().label(), QStringLiteral("Dantrel Cloud"));
    EXPECT_EQ(step().hostedCard().subtitle(), QStringLiteral("Hosted, highest accuracy"));

    step().hostedCard().click();
    settle();
    // Without an account the click just asks for a sign-in: the route stays automatic and the card
    // stays unselected until a click with an account.
    EXPECT_NE(view->signInSheet(), nullptr);
    EXPECT_EQ(view->state().selectedBackendPreference(), Preference::automatic);
    EXPECT_FALSE(step().hostedCard().isSelected());

    signIn();
    // The sign-in went through the account manager and not through the sheet, so the test closes
    // the sheet itself before it clicks the card again.
    view->state().setShowSignInSheet(false);
    step().hostedCard().click();
    settle();
    EXPECT_EQ(view->state().selectedBackendPreference(), Preference::hostedCloud);
    EXPECT_TRUE(step().hostedCard().isSelected());
    EXPECT_FALSE(step().automaticCard().isSelected());
    // The hosted route replaces the model card with its own details, and the signed-in part now
    // shows because there is an account.
    EXPECT_EQ(visibleParts(),
              QStringList({"AutomaticCard", "HostedCard", "HostedDetails", "HostedSignedIn"}));
    screenshot(QStringLiteral("onboarding-engine-step-hosted-signed-in"));
}

TEST_F(OnboardingEngineStepTest, OwnKeysAreOfferedOnlyWithAKeyAndConsentAndMarkedByTheLinkAlone) {
    harness.placeModel(QStringLiteral("ggml-tiny"));
    harness.rescan();
    harness.preferences.setDantrelCloudFeatureEnabled(false);
    ASSERT_TRUE(keys.setAPIKey(QStringLiteral("sk-deepgram"), CloudProvider::deepgram));
    open();
    goTo(engineStep);
    EXPECT_EQ(visibleParts(), QStringList({"CloudNote", "AutomaticCard", "ModelCard"}))
        << "a key without consent offers nothing";
    screenshot(QStringLiteral("onboarding-engine-step-this-computer-only"));

    CloudProviderConsent(harness.preferences)
        .acknowledge(CloudProvider::deepgram,
                     CloudProviderConsent::ContentType::transcriptionAudio);
    // The consent was written to the preferences while the step was on screen. Leaving the step
    // and entering it again makes it look at keys and consent anew.
    goTo(engineStep + 1);
    goTo(engineStep);
    // The cloud note is gone: it stands in for the other routes when this computer is the sole
    // choice, and the link is now one of them.
    EXPECT_EQ(visibleParts(), QStringList({"AutomaticCard", "OwnKeysLink", "ModelCard"}));
    EXPECT_EQ(step().ownKeysLink().textColor(), VLColor::textTertiary());
    EXPECT_EQ(step().ownKeysLink().toolTip(),
              QStringLiteral("Use a bring-your-own-key cloud provider configured in Setup instead "
                             "of a local model"));

    step().ownKeysLink().click();
    settle();
    EXPECT_EQ(view->state().selectedBackendPreference(), Preference::cloud);
    // The colour of the link is its mark of selection, from tertiary text to primary. The
    // automatic card stays on screen unselected, and the model card disappears with the local
    // route.
    EXPECT_EQ(step().ownKeysLink().textColor(), VLColor::primary());
    EXPECT_FALSE(step().automaticCard().isSelected());
    EXPECT_EQ(visibleParts(), QStringList({"AutomaticCard", "OwnKeysLink"}));
    screenshot(QStringLiteral("onboarding-engine-step-own-keys"));
}

} // namespace
} // namespace velmora
