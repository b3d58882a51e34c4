/*
 * Builds what an onboarding view needs around a real application state, with a loopback model hub
 * whose replies hang, scripted permissions and a clock that tests move by hand. The constructor
 * swaps the harness's model manager for one pointed at the hub; open() then makes the state if
 * needed, gathers the collaborators into an environment and shows the view. Tests change members
 * such as the channel or the tray probe before open(), since the environment copies them.
 * Afterwards they act through the helpers, and settle() runs the queued work.
 */
#pragma once

#include "Models/AppStateHarness.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCoreTests/Account/MemoryKeychain.h"
#include "VelmoraCoreTests/Account/SignInHarness.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::test {

// The model hub on 127.0.0.1: counts the files asked for and holds every
// body back until release().
class GatedModelHub {
public:
    GatedModelHub() {
        server_.routes().Get(
            R"(/hub/(.+))", [this](const httplib::Request&, httplib::Response& response) {
                // Counted as the request arrives, before the body is held, so a test can see that
                // a download began while it is still unfinished.
                ++requests_;
                response.set_content_provider(
                    body_.size(), "application/octet-stream",
                    [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        std::unique_lock lock(mutex_);
                        // Blocks a server thread, not the test's. Waking with released_ still
                        // false makes the provider return false, which ends the transfer instead
                        // of sending bytes.
                        gate_.wait(lock, [this] { return released_ || stopping_; });
                        // The length passed in can exceed what is left: at offset 4000 with length
                        // 4096, 96 bytes are sent.
                        return released_ && sink.write(body_.data() + offset,
                                                       std::min(length, body_.size() - offset));
                    });
            });
        server_.start();
    }
    ~GatedModelHub() {
        {
            // Set under the lock so that a provider between testing the condition and going to
            // sleep cannot miss the notification. The providers are woken before the server stops,
            // as its threads may still be blocked in the wait.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        gate_.notify_all();
        server_.stop();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/hub").arg(server_.port()); }
    int requests() const { return requests_; }

private:
    const std::string body_ = std::string(4096, 'g');
    dantrel::test::LoopbackHttpServer server_;
    std::mutex mutex_;
    std::condition_variable gate_;
    bool released_ = false;
    bool stopping_ = false;
    std::atomic<int> requests_ = 0;
};

// An onboarding flow over a real application state and settings file, a
// model manager over a temporary folder fetching from the gated hub, a
// scripted permission system, provider keys in memory, an account service
// against the fake maker's service and a manual clock.
class OnboardingViewFixture : public ::testing::Test {
protected:
    using Step = OnboardingView::Step;

    OnboardingViewFixture() {
        WhisperModelManager::Environment models;
        models.defaults = harness.defaults;
        models.modelsDirectory = harness.folder.filePath(QStringLiteral("Models"));
        models.modelHubBase = hub.base();
        // Reports 2^40 bytes free, so the outcome does not depend on the disk of the machine
        // running the tests.
        models.freeSpaceProbe = [](const QString&) -> std::optional<qint64> {
            return qint64{1} << 40;
        };
        models.clock = &harness.clock;
        harness.modelManager = std::make_unique<WhisperModelManager>(models);
        // Everything starts out granted; a test that needs another answer changes the scripted
        // system, which the manager shares.
        system->microphone = MicrophoneAuthorization::authorized;
        system->accessibility = true;
        system->listenEvents = true;
        permissions = std::make_unique<PermissionsManager>(
            harness.defaults,
            AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                              CodeSignatureStability::unknown()),
            system, harness.clock);
    }

    // The view was given raw pointers to members of this fixture, so it goes before them.
    ~OnboardingViewFixture() override { view.reset(); }

    // The channel, the tray probe and the paste probe are copied here, and realInputDevices picks
    // the two factories here, so changing them later leaves an open view as it was. The device
    // list and the time of day are read from the fixture at the moment they are asked for.
    OnboardingEnvironment environment(bool reduceMotion) {
        return OnboardingEnvironment{
            .permissions = permissions.get(),
            .accountManager = accounts.manager.get(),
            .modeManager = harness.modes.get(),
            .diagnosticsStore = harness.diagnostics.get(),
            .apiKeyManager = &keys,
            .notifications = &harness.notificationCenter,
            .clock = &harness.clock,
            .reduceMotion = reduceMotion,
            .channel = channel,
            .listInputDevices =
                [this] {
                    return realInputDevices
                               ? AudioCaptureManager::availableInputDevices(PulseDeviceServer())
                               : devices;
                },
            .makeInputEngine = realInputDevices ? OnboardingEnvironment::InputEngineFactory([] {
                return std::make_unique<PulseInputEngine>();
            })
                                                : nullptr,
            .listInputSources = realInputDevices ? OnboardingEnvironment::InputSourceLister([] {
                return AudioSourceInventory::availableInputSources(PulseDeviceServer());
            })
                                                 : nullptr,
            .systemTrayAvailable = systemTrayAvailable,
            .timeOfDay = [this] { return timeOfDay; },
            .pasteIntoOtherApps = pasteIntoOtherApps,
        };
    }

    // Made on first use, so a test can set preferences beforehand; later calls return the same
    // state, even across several open() calls.
    AppState& state() {
        if (state_ == nullptr) {
            state_ = &harness.makeState();
            AppStateHarness::settle();
        }
        return *state_;
    }

    // Opening again builds the new view before the assignment destroys the old one, and
    // completions keeps its count.
    OnboardingView& open(bool reduceMotion = false) {
        AppState& appState = state();
        view = std::make_unique<OnboardingView>(
            *harness.modelManager, appState, [this] { ++completions; }, environment(reduceMotion));
        view->show();
        settle();
        return *view;
    }

    // Lets transitions and scrolling come to rest.
    void settle() {
        // Queued work runs first so that it can start its timers, then the clock passes them, then
        // their results are delivered. Two seconds also covers the 0.18 s completion delay, so a
        // test of that delay clicks without settling.
        QCoreApplication::processEvents();
        harness.clock.advance(std::chrono::seconds(2));
        QCoreApplication::processEvents();
        // Steps that left are deleted later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename Widget = QWidget>
    Widget* find(const char* name) const {
        return view->findChild<Widget*>(QString::fromLatin1(name));
    }
    // isVisibleTo() looks at the widget's place under the view, so the answer does not depend on
    // the window being on screen. A missing widget counts as not shown.
    bool shown(const char* name) const {
        const QWidget* widget = find(name);
        return widget != nullptr && widget->isVisibleTo(view.get());
    }
    // A missing label gives a text with its name in it, so a failed comparison tells which one was
    // not found.
    QString text(const char* name) const {
        const auto* label = find<QLabel>(name);
        return label != nullptr ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    QPushButton& primary() const { return *find<QPushButton>("onboardingPrimaryButton"); }
    QString primaryLabel() const { return primary().text(); }
    void pressPrimary() {
        primary().click();
        settle();
    }
    void screenshot(const QString& name) const {
        EXPECT_TRUE(dantrel::test::saveScreenshot(*view, name));
    }
    // Moves the flow to `step` as its own actions would.
    void goTo(int step) {
        view->advanceToStep(step);
        settle();
    }

    const DesignSystemScope design;
    // Declared before the harness so that it outlives the model manager that downloads from it.
    GatedModelHub hub;
    AppStateHarness harness;
    std::shared_ptr<ScriptedPermissionSystem> system = std::make_shared<ScriptedPermissionSystem>();
    std::unique_ptr<PermissionsManager> permissions;
    MemoryKeychain keychain;
    APIKeyManager keys{keychain.client(), harness.preferences};
    SignInHarness accounts;
    AppDistributionChannel channel = AppDistributionTarget::channel;
    QList<AudioInputDevice> devices;
    // Lists the sound server's inputs instead of `devices`, and the
    // microphone step listens to them.
    bool realInputDevices = false;
    // The wall-clock time the engine step stamps its download tries with.
    QTime timeOfDay{14, 3, 12};
    // Whether the desktop shows a tray; assumed when empty.
    std::function<bool()> systemTrayAvailable;
    // The road dictated text takes; empty: the permissions' paste access.
    std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps;
    int completions = 0;
    std::unique_ptr<OnboardingView> view;

private:
    AppState* state_ = nullptr;
};

} // namespace velmora::test
