// A spoken command on a real desktop: the selection of another
// application's window in a process of its own, read over the accessibility
// bus, replaced through the desktop clipboard and XTest keystrokes by the
// answer of a language-model API on a loopback server.

#include "AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/EventLoopWait.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::PasteTargetProcess;
using dantrel::test::runEventLoopUntil;
using Server = test::LoopbackProviderServer;

TEST(AppStateCommandModeEndToEndTest, TheProvidersAnswerReplacesTheSelectedText) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    PasteTargetProcess target(true);
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.request("field hello world", "OK"));
    ASSERT_TRUE(target.request("select 0 11", "OK"));
    ASSERT_TRUE(target.activate());

    test::AppStateHarness harness;
    Server& server = harness.useLanguageModelServer();
    server.script("POST", test::languageModelPath(AIProvider::openAI),
                  {Server::json(test::languageModelAnswer(AIProvider::openAI,
                                                          QStringLiteral("Hello, world.")))});
    harness.useAIProvider(AIProvider::openAI);
    harness.useDesktop();
    AppState& state = harness.makeState();
    // The target joins the accessibility bus a little after it shows.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return harness.contextProvider->captureContext().selectedText ==
               QStringLiteral("hello world");
    }));

    harness.commandModes->startCommandMode();
    ASSERT_EQ(harness.commandModes->capturedSelection(), QStringLiteral("hello world"));
    state.setRecordingState(RecordingState::processing());
    const QPointer<AppState> owner(&state);
    const WorkflowTask task = WorkflowTask::run([owner](std::stop_token stop) -> QCoro::Task<> {
        QCoro::Task<> handling =
            owner->dictationCompletion().finishCommand(QStringLiteral("capitalize and punctuate"),
                                                       BuiltInModes::command(), std::nullopt, stop);
        co_await std::move(handling);
    });
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state.recordingState() == RecordingState::complete(); }));
    EXPECT_EQ(state.lastTranscription(), QStringLiteral("capitalize and punctuate"));
    EXPECT_EQ(state.completionTitle(), QStringLiteral("Done · 3 words"));

    harness.clock.advance(50ms);
    EXPECT_TRUE(target.waitForLine("TEXT Hello, world.").has_value());
    EXPECT_TRUE(harness.storedRecords().isEmpty());
}

} // namespace
} // namespace velmora
