/*
 * Drives the coordinator of the background services through a set of fake operations that append a
 * line to one list for each action. A test sets the fixture's fields, builds a coordinator over
 * them, calls it and compares the list, which checks both what was done and in which order.
 * Covered are preloading the active model, following the watch folder settings, and wiring the
 * folder handler and meeting factory at start.
 */
#include "Support/RunTask.h"
#include "Velmora/App/AppBackgroundServicesCoordinator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

using WatchFolderState = AppBackgroundServicesCoordinator::WatchFolderState;

// The services as fakes that write down what is asked of them.
class AppBackgroundServicesCoordinatorTest : public testing::Test {
protected:
    // The entries are positional, so their order has to match the members of Operations. The
    // lambdas read the fixture's fields when called, so a test can change a field after the
    // coordinator has been built.
    AppBackgroundServicesCoordinator::Operations operations() {
        return {
            [this] { return activeModel; },
            [this](const WhisperModel&) { return downloaded; },
            [this](WhisperModel model) -> QCoro::Task<> {
                // Written before the failure below, so a load that throws still leaves its attempt
                // in the list.
                calls.append(QStringLiteral("load ") + model.displayName);
                if (loadFails) {
                    throw std::runtime_error("model file damaged");
                }
                co_return;
            },
            [this](const QString& message) { calls.append(QStringLiteral("info ") + message); },
            [this](const QString& message) { calls.append(QStringLiteral("warning ") + message); },
            [this](WatchFolderManager::FileHandler handler) {
                calls.append(handler ? "handler" : "no handler");
                // Kept so that a test can call the handler itself, as the folder would for a new
                // file, even after the coordinator has gone.
                watchHandler = std::move(handler);
            },
            [this](std::filesystem::path file) -> QCoro::Task<> {
                calls.append(QStringLiteral("transcribe ") + QString::fromStdString(file.string()));
                co_return;
            },
            [this] { return watchState; },
            [this](const QString& path) { calls.append(QStringLiteral("start ") + path); },
            [this] { calls.append("stop"); },
            [this](std::optional<QString> error) {
                calls.append(error ? QStringLiteral("error ") + *error
                                   : QStringLiteral("clear error"));
            },
            [this] { return hasFactory; },
            [this](MeetingLiveCaptureSession::PostProcessorFactory) {
                calls.append("install factory");
                // Remembered as a real service would, so that a second start finds a factory in
                // place.
                hasFactory = true;
            },
            [] { return MeetingLiveCaptureSession::PostProcessorFactory{}; },
        };
    }

    static WhisperModel model(qint64 sizeBytes) {
        WhisperModel model;
        model.displayName = QStringLiteral("Base (English)");
        model.sizeBytes = sizeBytes;
        return model;
    }

    std::optional<WhisperModel> activeModel;
    bool downloaded = true;
    bool loadFails = false;
    bool hasFactory = false;
    // In order: the setting is on, the stored path, a watch is running, the path being watched,
    // and the folder to use when no path is stored. At first the setting is off and nothing is
    // watched.
    WatchFolderState watchState{false, std::nullopt, false, std::nullopt,
                                QStringLiteral("/home/ada/Dantrel Watch")};
    WatchFolderManager::FileHandler watchHandler;
    QStringList calls;
};

TEST_F(AppBackgroundServicesCoordinatorTest, PreloadsModelsUpToTheLaunchLimit) {
    struct Case {
        const char* name;
        std::optional<qint64> activeSize;
        bool downloaded;
        bool loadFails;
        QStringList expected;
    };
    // The limit is inclusive: 600,000,000 bytes are loaded, and one byte more is skipped with an
    // info message. A model that is not downloaded, or no model at all, is passed over silently. A
    // failed load ends as a warning and does not escape from the task.
    const QList<Case> cases{
        {"at the limit",
         600'000'000,
         true,
         false,
         {"load Base (English)", "info Preloaded model: Base (English)"}},
        {"one byte over",
         600'000'001,
         true,
         false,
         {"info Skipping launch preload for memory-heavy model: Base (English)"}},
        {"not downloaded", 1000, false, false, {}},
        {"no active model", std::nullopt, true, false, {}},
        {"load fails",
         1000,
         true,
         true,
         {"load Base (English)", "warning Failed to preload model: model file damaged"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cases share one fixture, so the calls of the case before have to go first.
        calls.clear();
        activeModel = test.activeSize ? std::optional(model(*test.activeSize)) : std::nullopt;
        downloaded = test.downloaded;
        loadFails = test.loadFails;
        AppBackgroundServicesCoordinator coordinator(operations());
        dantrel::test::runTask(coordinator.preloadActiveModelIfNeeded());
        EXPECT_EQ(calls, test.expected);
    }
}

TEST_F(AppBackgroundServicesCoordinatorTest, TheWatcherFollowsTheSettings) {
    struct Case {
        const char* name;
        WatchFolderState state;
        QStringList expected;
    };
    const QString fallback = QStringLiteral("/home/ada/Dantrel Watch");
    // Without a stored path the fallback is watched. A trailing slash is dropped, so "/srv/in/"
    // starts "/srv/in". If that path is already being watched there is no restart, but an old
    // error is still cleared. With the setting off, stop is called only when a watch is running.
    const QList<Case> cases{
        {"on without a stored path",
         {true, std::nullopt, false, std::nullopt, fallback},
         {QStringLiteral("start ") + fallback, "clear error"}},
        {"on, path changed while watching",
         {true, QStringLiteral("/srv/in/"), true, fallback, fallback},
         {"start /srv/in", "clear error"}},
        {"on, same path while watching",
         {true, QStringLiteral("/srv/in"), true, QStringLiteral("/srv/in"), fallback},
         {"clear error"}},
        {"off while watching", {false, std::nullopt, true, fallback, fallback}, {"stop"}},
        {"off while not watching", {false, std::nullopt, false, std::nullopt, fallback}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        calls.clear();
        watchState = test.state;
        AppBackgroundServicesCoordinator coordinator(operations());
        coordinator.refreshWatchFolder();
        EXPECT_EQ(calls, test.expected);
    }
}

TEST_F(AppBackgroundServicesCoordinatorTest, AMissingCapabilityStopsTheWatcherWithAnError) {
    // The setting is on and a watch is running, so without the capability check the folder would
    // go on being watched.
    watchState.preferenceEnabled = true;
    watchState.isWatching = true;
    auto withoutWatchFolder = operations();
    withoutWatchFolder.supportsWatchFolder = [] {
        return false;
    };
    AppBackgroundServicesCoordinator coordinator(std::move(withoutWatchFolder));
    coordinator.refreshWatchFolder();
    // The watch stops before the error is reported. The extra parentheses keep the commas within
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(
        calls,
        (QStringList{"stop", QStringLiteral("error ") +
                                 AppBackgroundServicesCoordinator::watchFolderUnavailableMessage}));
}

TEST_F(AppBackgroundServicesCoordinatorTest, StartWiresTheFolderAndTheMeetingFactoryOnce) {
    AppBackgroundServicesCoordinator coordinator(operations());
    coordinator.start();
    // The folder is switched off in the fixture's state, so neither a start nor a stop appears
    // here.
    EXPECT_EQ(calls, (QStringList{"handler", "install factory"}));
    ASSERT_TRUE(watchHandler);
    // Calling the stored handler shows that it leads to the transcription of the given file.
    dantrel::test::runTask(watchHandler("/srv/in/memo.m4a", {}));
    EXPECT_EQ(calls.last(), "transcribe /srv/in/memo.m4a");

    calls.clear();
    coordinator.start();
    // A second start sets the folder handler again but leaves the meeting factory alone, since one
    // is now installed.
    EXPECT_EQ(calls, (QStringList{"handler"}));
}

TEST_F(AppBackgroundServicesCoordinatorTest, TheFolderHandlerDoesNothingOnceTheCoordinatorIsGone) {
    {
        // The coordinator ends with this block, while its handler lives on in the fixture's field.
        AppBackgroundServicesCoordinator coordinator(operations());
        coordinator.start();
    }
    calls.clear();
    // The handler must still return a task that runs to its end, without reaching the coordinator
    // that has been destroyed.
    dantrel::test::runTask(watchHandler("/srv/in/memo.m4a", {}));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
} // namespace velmora
