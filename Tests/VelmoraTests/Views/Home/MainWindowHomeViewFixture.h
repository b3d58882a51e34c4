/*
 * Builds a real Dictation home for the tests and puts the world around it under their control:
 * permission answers, a model server on the loopback address, a manual clock and a temporary
 * folder. The fixture's constructor chooses a cloud engine and points the model manager at the
 * server. environment() then bundles these objects with callbacks that write into the fixture's
 * lists and counters, and show() builds the view from that bundle. A test changes the state, the
 * permissions or the clock and reads the result from the widgets or from those lists. The free
 * helpers find, press and photograph what is visible.
 */
#pragma once

#include "Design/ComponentTestSupport.h"
#include "Models/AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPalette.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Views/Home/HomeHeroCard.h"
#include "Velmora/Views/Home/HomeReadinessActionArea.h"
#include "Velmora/Views/Home/HomeReadinessPanel.h"
#include "Velmora/Views/Home/HomeRecordButton.h"
#include "Velmora/Views/Home/HomeStatusBadge.h"
#include "Velmora/Views/Home/HomeStatusCard.h"
#include "Velmora/Views/Home/HomeSymbolTile.h"
#include "Velmora/Views/Home/MainWindowHomeView.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "Views/FakeFileManager.h"

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>

namespace velmora::test {

using namespace std::chrono_literals;

// The system's permission answers, as each test sets them; requests and
// opened settings panes are counted.
class HomePermissionSystem final : public PermissionSystem {
public:
    // The defaults grant everything, so a home starts out ready until a test takes something away
    // with setPermissions().
    MicrophoneAuthorization microphone = MicrophoneAuthorization::authorized;
    bool accessibility = true;
    bool inputMonitoring = true;
    int microphoneRequests = 0;
    int accessibilityPrompts = 0;
    int inputMonitoringRequests = 0;
    // The anchors in the order in which the panes were opened.
    QStringList openedPanes;

    MicrophoneAuthorization microphoneAuthorization() override { return microphone; }
    // The request is counted and answered with a refusal, and `microphone` stays as it was. Asking
    // therefore never makes the home ready by itself.
    QCoro::Task<bool> requestMicrophoneAccess() override {
        ++microphoneRequests;
        co_return false;
    }
    bool isAccessibilityTrusted() override { return accessibility; }
    // The prompt leaves `accessibility` alone, so a test can look at the state "asked, but still
    // not granted".
    void promptForAccessibilityTrust() override { ++accessibilityPrompts; }
    bool isListenEventAccessGranted() override { return inputMonitoring; }
    bool requestListenEventAccess() override {
        ++inputMonitoringRequests;
        return false;
    }
    bool isScreenCaptureAccessGranted() override { return true; }
    bool requestScreenCaptureAccess() override { return true; }
    bool openPrivacySettings(const QString& anchor) override {
        openedPanes << anchor;
        return true;
    }
};

// A model hub on 127.0.0.1 whose every file sends its first half, then
// waits at a gate until the test opens it.
class HomeGatedModelHub {
public:
    // The body is 256 KiB, that is 262144 bytes, so the gate stands at byte 131072.
    HomeGatedModelHub() : body_(256 * 1024, 'x') {
        // The pattern takes any path below /hub/, so each requested model file gets the same body.
        server_.routes().Get(
            R"(/hub/(.+))", [this](const httplib::Request&, httplib::Response& response) {
                // httplib calls the provider again with a growing offset until the full length is
                // sent or the provider returns false. That is what lets send() stop half way.
                response.set_content_provider(
                    body_.size(), "application/octet-stream",
                    [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        return send(offset, length, sink);
                    });
            });
        server_.start();
    }
    ~HomeGatedModelHub() {
        // Opening comes first: a handler still waiting at the gate would have nobody left to wake
        // it while the server stops. Passing false makes it give up its transfer.
        open(false);
        server_.stop();
    }
    HomeGatedModelHub(const HomeGatedModelHub&) = delete;
    HomeGatedModelHub& operator=(const HomeGatedModelHub&) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/hub").arg(server_.port()); }

    // Lets the held bodies finish (or, stopping, end them).
    void open(bool finish = true) {
        {
            // Both flags change under the lock, so a waiting handler never sees the gate open with
            // the old value of finish_. Nothing closes the gate again, so later downloads from
            // this hub run through without a stop.
            const std::lock_guard lock(mutex_);
            opened_ = true;
            finish_ = finish;
        }
        gate_.notify_all();
    }

private:
    // Runs on the server's side of the transfer. It returns true after writing a piece, and
    // httplib then asks for the next one; false ends the response early.
    bool send(std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        const std::size_t half = body_.size() / 2;
        if (offset < half) {
            // A piece is cut at the half-way mark. At offset 100000 with a length of 65536,
            // min(65536, 31072) sends 31072 bytes, and the next call starts at exactly 131072,
            // where the gate is.
            return sink.write(body_.data() + offset, std::min(length, half - offset));
        }
        std::unique_lock lock(mutex_);
        // The predicate covers both a wake-up without cause and a gate that was opened before this
        // handler arrived.
        gate_.wait(lock, [this] { return opened_; });
        if (!finish_) {
            return false;
        }
        return sink.write(body_.data() + offset, std::min(length, body_.size() - offset));
    }

    // Constant, so the handlers can read it without taking the lock.
    const std::string body_;
    // The mutex and the condition variable below are destroyed before the server, which is why the
    // destructor stops it in its body.
    dantrel::test::LoopbackHttpServer server_;
    std::mutex mutex_;
    std::condition_variable gate_;
    // This flag and finish_ are read and written only with mutex_ held.
    bool opened_ = false;
    bool finish_ = false;
};

// A copy at a system path with an unknown signature raises no install warning, so the home can be
// ready with it.
inline AppInstallContext installedCopy() {
    return AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                             CodeSignatureStability::unknown());
}

inline QStringList buttonTexts(const QWidget& area) {
    QStringList texts;
    for (const QPushButton* button : area.findChildren<QPushButton*>()) {
        // isVisibleTo() asks whether the button would show if `area` did, so the answer does not
        // depend on the window being on the screen.
        if (button->isVisibleTo(&area)) {
            texts << button->text();
        }
    }
    return texts;
}

// Returns the first match, or null when no visible button has this text; the caller has to check
// before using it.
inline QPushButton* visibleButton(const QWidget& area, const QString& text) {
    for (QPushButton* button : area.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&area) && button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Saves the whole column of `home` (not only what the window shows) once
// its layout has settled.
inline bool saveHome(MainWindowHomeView& home, const QString& name) {
    // Pending layout requests are delivered first, so that the column has its final size when the
    // picture is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QWidget* column = home.findChild<QWidget*>(QStringLiteral("homeColumn"));
    return column != nullptr && dantrel::test::saveScreenshot(*column, name);
}

// Presses the visible button of `area` with this text; fails without one.
inline void press(const QWidget& area, const QString& text) {
    QPushButton* button = visibleButton(area, text);
    // The assertion leaves this helper only. With no such button the test is marked as failed, but
    // its body runs on after the call.
    ASSERT_NE(button, nullptr) << text.toStdString();
    button->click();
}

// The members are declared in the order of their dependencies and destroyed in reverse. The view
// goes first, then the model manager, then the hub it downloads from.
class MainWindowHomeViewFixture : public ::testing::Test {
protected:
    MainWindowHomeViewFixture() {
        // Dictation goes to the cloud unless a test wants a local engine,
        // so no model is needed to be ready; chosen once the state's own
        // start-up work has run, which would choose again.
        AppStateHarness::settle();
        // With its key: a cloud engine without one cannot transcribe.
        harness.storeKey(CloudProvider::openAI);
        state.setSelectedBackend(TranscriptionBackend::cloudOpenAI);
        WhisperModelManager::Environment environment;
        environment.defaults = harness.defaults;
        // The folder is new for each test, so no model is installed unless the test puts one
        // there.
        environment.modelsDirectory = folder.filePath(QStringLiteral("Models"));
        environment.modelHubBase = hub.base();
        // Reports 2^40 bytes (1 TiB) free, so that the real disk of the machine cannot make a
        // download fail.
        environment.freeSpaceProbe = [](const QString&) -> std::optional<qint64> {
            return qint64{1} << 40;
        };
        environment.clock = &harness.clock;
        models = std::make_unique<WhisperModelManager>(environment);
    }

    // A test may change the returned value before it hands it to show(). `*models` is read here,
    // so a test with its own model manager has to put it in place before this call. A null
    // `history` means the harness's own.
    MainWindowHomeView::Environment environment(AppInstallContext installContext = installedCopy(),
                                                TranscriptionHistoryManager* history = nullptr) {
        return MainWindowHomeView::Environment{
            .appState = state,
            .modelManager = *models,
            .permissions = permissions,
            .history = history != nullptr ? *history : *harness.history,
            .modeManager = *harness.modes,
            .installContext = std::move(installContext),
            .defaults = harness.defaults,
            .navigation =
                NavigationEnvironment{
                    .navigateToMainTab = [this](MainWindowTab tab) { tabs.push_back(tab); },
                    .showSettingsTab =
                        [this](SettingsWindowTab tab) { settingsTabs.push_back(tab); },
                    .showModelRow =
                        [this](const QString& modelId) {
                            // Opening a model's row is also noted as opening the voice tab, so one
                            // such call adds an entry to both lists.
                            settingsTabs.push_back(SettingsWindowTab::voiceSetup);
                            modelRows.push_back(modelId);
                        },
                },
            .onRecord = [this] { ++records; },
            .onResumeRecording = [this] { ++resumes; },
            .clock = harness.clock,
            .reduceMotion = false,
            .desktop = DesktopActions::standard(),
            .installedAppPath = folder.filePath(QStringLiteral("not-installed/dantrel")),
        };
    }

    // The new view is built before the old one is destroyed. References taken from an earlier
    // show() are no longer valid after a second call.
    MainWindowHomeView& show(MainWindowHomeView::Environment environment) {
        view = std::make_unique<MainWindowHomeView>(std::move(environment));
        // Drawn as the application draws it.
        view->setPalette(VLPalette::dark());
        view->setStyleSheet(VLStyleSheet::build());
        view->resize(860, 720);
        view->show();
        return *view;
    }

    void setPermissions(MicrophoneAuthorization microphone, std::optional<bool> accessibility,
                        std::optional<bool> inputMonitoring) {
        // none: not granted and never asked; false: asked and refused.
        system->microphone = microphone;
        // A missing value and false both mean "not granted"; they differ only in the stored
        // "requested" flag. For example, accessibility false with inputMonitoring none refuses
        // both, but records only the first as asked.
        system->accessibility = accessibility.value_or(false);
        system->inputMonitoring = inputMonitoring.value_or(false);
        harness.defaults->setBoolean(PermissionPromptKeys::requestedAccessibilityPermission,
                                     accessibility.has_value());
        harness.defaults->setBoolean(PermissionPromptKeys::requestedInputMonitoringPermission,
                                     inputMonitoring.has_value());
        // This comes last, so that the manager reads the new answers and the new flags together.
        permissions.syncAll();
    }

    // Drawn as the application draws it.
    DesignSystemScope design;
    QTemporaryDir folder;
    AppStateHarness harness;
    // The state is made by the harness, which therefore has to be declared before it.
    AppState& state = harness.makeState();
    std::shared_ptr<HomePermissionSystem> system = std::make_shared<HomePermissionSystem>();
    // The manager is given the same `system` object the fixture holds, so a changed answer takes
    // effect at the next sync.
    PermissionsManager permissions{harness.defaults, installedCopy(), system, harness.clock};
    HomeGatedModelHub hub;
    std::unique_ptr<WhisperModelManager> models;
    std::vector<MainWindowTab> tabs;
    std::vector<SettingsWindowTab> settingsTabs;
    std::vector<QString> modelRows;
    int records = 0;
    int resumes = 0;
    // Declared last and so destroyed first, while the objects it was built from still exist.
    std::unique_ptr<MainWindowHomeView> view;
};

} // namespace velmora::test
