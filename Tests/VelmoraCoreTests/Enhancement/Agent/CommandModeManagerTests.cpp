#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::ManualClock;
using dantrel::test::runTask;

const FrontmostAppContext editor{42, QStringLiteral("org.gnome.TextEditor"),
                                 QStringLiteral("Text Editor"), std::nullopt};
const FrontmostAppContext terminal{77, QStringLiteral("org.gnome.Terminal"),
                                   QStringLiteral("Terminal"), std::nullopt};
const QString earlierClipboard = QStringLiteral("earlier clipboard");

// The desktop as the test sets it: every capture reads `current`.
class ScriptedSource final : public AccessibilityContextSourcing {
public:
    AccessibilityContextSnapshot current;
    AccessibilityContextSnapshot snapshot() override { return current; }
};

// A transform that waits until the test answers it, recording what it was
// given.
class ScriptedTransform {
public:
    struct Answer {
        std::optional<QString> text;
        bool throwCancellation = false;
    };
    struct Call {
        QString instruction;
        std::optional<AccessibilityContextCapture> context;
    };

    std::vector<Call> calls;

    CommandModeManager::Transform transform() {
        return [this](QString instruction, std::optional<AccessibilityContextCapture> context)
                   -> QCoro::Task<std::optional<QString>> {
            calls.push_back({std::move(instruction), std::move(context)});
            auto& promise = promises_.emplace_back(std::make_unique<QPromise<Answer>>());
            promise->start();
            QFuture<Answer> future = promise->future();
            const Answer answer = co_await future;
            if (answer.throwCancellation) {
                throw CancellationError();
            }
            co_return answer.text;
        };
    }

    // Answers the oldest call not yet answered.
    void answer(Answer answer) {
        QPromise<Answer>& promise = *promises_.at(answered_++);
        promise.addResult(std::move(answer));
        promise.finish();
    }

private:
    std::vector<std::unique_ptr<QPromise<Answer>>> promises_;
    size_t answered_ = 0;
};

// A transform that answers at once.
CommandModeManager::Transform answering(std::optional<QString> text) {
    return
        [text](QString,
               std::optional<AccessibilityContextCapture>) -> QCoro::Task<std::optional<QString>> {
            co_return text;
        };
}

// The manager over a scripted desktop, an insertion service with an
// in-memory clipboard and recorded keystrokes, its own settings and a manual
// clock.
class CommandModeManagerTests : public testing::Test {
protected:
    CommandModeManagerTests() {
        source->current = {true, editor, QStringLiteral("notes.txt"), QStringLiteral("world"),
                           QStringLiteral("hello world")};
        clipboard = earlierClipboard;
    }

    std::unique_ptr<CommandModeManager>
    makeManager(CommandModeManager::ReplaceSelectionOverride replaceOverride = {}) {
        return std::make_unique<CommandModeManager>(*service, AccessibilityContextProvider(source),
                                                    std::move(replaceOverride),
                                                    AppPreferences(defaults), clock);
    }

    TextInsertionService::Operations operations() {
        return {
            [this] { return clipboard; },
            [this](const QString& text) {
                clipboard = text;
                clipboardWrites.push_back(text);
            },
            [this]() -> std::optional<PasteboardSnapshot> {
                return PasteboardSnapshot{clipboard, {}};
            },
            [this](const PasteboardSnapshot& snapshot) { clipboard = snapshot.stringValue; },
            [this] {
                pastes.push_back(clipboard.value_or(QString()));
                return true;
            },
            [] { return true; },
            {},
        };
    }

    // What a fresh manager publishes.
    static void expectInitial(const CommandModeManager& manager) {
        EXPECT_FALSE(manager.isActive());
        EXPECT_EQ(manager.capturedSelection(), std::nullopt);
        EXPECT_EQ(manager.capturedContext(), std::nullopt);
        EXPECT_EQ(manager.commandState(), CommandState::idle());
    }

    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    ManualClock clock;
    std::optional<QString> clipboard;
    std::vector<QString> clipboardWrites;
    // What the clipboard held at each Ctrl+V.
    std::vector<QString> pastes;
    std::unique_ptr<TextInsertionService> service =
        std::make_unique<TextInsertionService>(operations(), clock, defaults);
    std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    ScriptedTransform transform;
};

TEST_F(CommandModeManagerTests, AStartCapturesTheSelectionAndWaitsForTheInstruction) {
    const LogCapture log(QStringLiteral("com.dantrel.CommandMode"));
    const auto manager = makeManager();
    std::vector<CommandState> states;
    QObject::connect(manager.get(), &CommandModeManager::commandStateChanged,
                     [&] { states.push_back(manager->commandState()); });

    manager->startCommandMode();

    EXPECT_TRUE(manager->isActive());
    EXPECT_EQ(manager->capturedSelection(), QStringLiteral("world"));
    ASSERT_TRUE(manager->capturedContext().has_value());
    EXPECT_EQ(manager->capturedContext()->frontmostApp,
              editor.withWindowTitle(QStringLiteral("notes.txt")));
    EXPECT_EQ(states, (std::vector{CommandState::capturingSelection(), CommandState::recording()}));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(CommandModeManagerTests, WithoutASelectionTheResultIsPastedAtTheInsertionPoint) {
    const LogCapture log(QStringLiteral("com.dantrel.CommandMode"));
    source->current.selectedText.reset();
    const auto manager = makeManager();

    manager->startCommandMode();
    EXPECT_EQ(manager->capturedSelection(), std::nullopt);
    EXPECT_TRUE(log.messages().contains(std::pair(
        QtInfoMsg,
        QStringLiteral("No selection — Command Mode will generate text from instruction"))));

    const CommandProcessingOutcome outcome = runTask(manager->processCommand(
        QStringLiteral("write a short reply saying yes"), answering(QStringLiteral("Yes."))));
    EXPECT_EQ(outcome, CommandProcessingOutcome::success(QStringLiteral("Yes.")));
    clock.advance(50ms);
    EXPECT_EQ(pastes, std::vector{QStringLiteral("Yes.")});
}

TEST_F(CommandModeManagerTests, AResultReplacesTheSelectionAndTheSessionClearsTwoSecondsLater) {
    const auto manager = makeManager();
    manager->startCommandMode();

    auto processing =
        manager->processCommand(QStringLiteral("  make this formal "), transform.transform());
    EXPECT_EQ(manager->commandState(), CommandState::processing());
    ASSERT_EQ(transform.calls.size(), 1u);
    EXPECT_EQ(transform.calls[0].instruction, QStringLiteral("  make this formal "));
    EXPECT_EQ(transform.calls[0].context, manager->capturedContext());
    transform.answer({QStringLiteral("Hi there")});
    const CommandProcessingOutcome outcome = runTask(std::move(processing));

    EXPECT_EQ(outcome, CommandProcessingOutcome::success(QStringLiteral("Hi there")));
    EXPECT_EQ(manager->commandState(), CommandState::complete(QStringLiteral("Hi there")));
    // Pasted after the insertion delay, over the selection, without Return;
    // the clipboard's earlier content comes back afterwards.
    clock.advance(50ms);
    EXPECT_EQ(pastes, std::vector{QStringLiteral("Hi there")});
    clock.advance(300ms);
    EXPECT_EQ(clipboard, earlierClipboard);

    clock.advance(2s - 350ms - 1ns);
    EXPECT_TRUE(manager->isActive());
    clock.advance(1ns);
    expectInitial(*manager);
}

TEST_F(CommandModeManagerTests, AnEmptyOrMissingResultInsertsNothing) {
    const struct {
        const char* behaviour;
        std::optional<QString> result;
        CommandState state;
        CommandProcessingOutcome outcome;
    } cases[] = {
        {"an empty result is a success", QString(), CommandState::complete(QString()),
         CommandProcessingOutcome::success(QString())},
        {"no result keeps the original text", std::nullopt,
         CommandState::error(CommandModeManager::enhancementFailedMessage),
         CommandProcessingOutcome::failure(
             QStringLiteral("AI enhancement failed — original text preserved"))},
    };
    for (const auto& testCase : cases) {
        int overrideCalls = 0;
        for (const bool withOverride : {false, true}) {
            const auto manager = withOverride
                                     ? makeManager([&](const QString&) { ++overrideCalls; })
                                     : makeManager();
            manager->startCommandMode();
            const CommandProcessingOutcome outcome = runTask(
                manager->processCommand(QStringLiteral("do it"), answering(testCase.result)));
            EXPECT_EQ(outcome, testCase.outcome) << testCase.behaviour;
            EXPECT_EQ(manager->commandState(), testCase.state) << testCase.behaviour;
            clock.advance(2s);
            expectInitial(*manager);
        }
        EXPECT_EQ(overrideCalls, 0) << testCase.behaviour;
    }
    EXPECT_TRUE(clipboardWrites.empty());
    EXPECT_TRUE(pastes.empty());
}

TEST_F(CommandModeManagerTests, TheOverrideReplacesTheInsertionService) {
    std::vector<QString> replaced;
    const auto manager = makeManager([&](const QString& text) { replaced.push_back(text); });
    manager->startCommandMode();

    runTask(manager->processCommand(QStringLiteral("shorten"), answering(QStringLiteral("Hi"))));
    clock.advance(1s);

    EXPECT_EQ(replaced, std::vector{QStringLiteral("Hi")});
    EXPECT_TRUE(clipboardWrites.empty());
    EXPECT_TRUE(pastes.empty());
}

TEST_F(CommandModeManagerTests, TheResultIsOnlyCopiedWhenItCannotBePastedWhereTheSessionBegan) {
    const LogCapture log(QStringLiteral("com.dantrel.CommandMode"));
    const AccessibilityContextSnapshot usual = source->current;
    AccessibilityContextSnapshot untrusted = usual;
    untrusted.accessibilityTrusted = false;
    AccessibilityContextSnapshot elsewhere = usual;
    elsewhere.frontmostApp = terminal;
    AccessibilityContextSnapshot nowhere = usual;
    nowhere.frontmostApp.reset();
    const struct {
        const char* behaviour;
        AccessibilityContextSnapshot atStart;
        AccessibilityContextSnapshot atDelivery;
    } cases[] = {
        {"no trust to type into other applications", usual, untrusted},
        {"another application came to the front", usual, elsewhere},
        {"no application when the session began", nowhere, usual},
    };
    for (const auto& testCase : cases) {
        const auto manager = makeManager();
        source->current = testCase.atStart;
        manager->startCommandMode();
        source->current = testCase.atDelivery;
        clipboardWrites.clear();

        const CommandProcessingOutcome outcome = runTask(manager->processCommand(
            QStringLiteral("translate"), answering(QStringLiteral("Hallo"))));
        clock.advance(2s);

        EXPECT_EQ(outcome, CommandProcessingOutcome::success(QStringLiteral("Hallo")))
            << testCase.behaviour;
        EXPECT_EQ(clipboardWrites, std::vector{QStringLiteral("Hallo")}) << testCase.behaviour;
        EXPECT_TRUE(pastes.empty()) << testCase.behaviour;
    }
    EXPECT_TRUE(log.messages().contains(
        std::pair(QtCriticalMsg, QStringLiteral("No frontmost application context available"))));
}

TEST_F(CommandModeManagerTests, ASecondStartDuringTheTransformCancelsTheFirstCommand) {
    const auto manager = makeManager();
    manager->startCommandMode();
    auto processing = manager->processCommand(QStringLiteral("formal"), transform.transform());

    source->current.selectedText = QStringLiteral("second selection");
    manager->startCommandMode();
    transform.answer({QStringLiteral("Too late")});

    EXPECT_EQ(runTask(std::move(processing)),
              CommandProcessingOutcome::failure(QStringLiteral("Command cancelled")));
    EXPECT_TRUE(manager->isActive());
    EXPECT_EQ(manager->commandState(), CommandState::recording());
    EXPECT_EQ(manager->capturedSelection(), QStringLiteral("second selection"));
    clock.advance(10s);
    EXPECT_TRUE(manager->isActive());
    EXPECT_TRUE(clipboardWrites.empty());
    EXPECT_TRUE(pastes.empty());
}

TEST_F(CommandModeManagerTests, ACancelledCurrentCommandClearsAtOnce) {
    for (const bool throughStopToken : {true, false}) {
        const auto manager = makeManager();
        manager->startCommandMode();
        std::stop_source stop;
        auto processing = manager->processCommand(QStringLiteral("formal"), transform.transform(),
                                                  stop.get_token());
        if (throughStopToken) {
            stop.request_stop();
            transform.answer({QStringLiteral("Finished anyway")});
        } else {
            transform.answer({std::nullopt, true});
        }

        EXPECT_EQ(runTask(std::move(processing)),
                  CommandProcessingOutcome::failure(CommandModeManager::cancelledMessage));
        expectInitial(*manager);
    }
    clock.advance(10s);
    EXPECT_TRUE(clipboardWrites.empty());
    EXPECT_TRUE(pastes.empty());
}

TEST_F(CommandModeManagerTests, AResetDuringTheWaitClearsAtOnceAndDropsThePendingReset) {
    const auto manager = makeManager([](const QString&) {});
    manager->startCommandMode();
    runTask(manager->processCommand(QStringLiteral("formal"), answering(QStringLiteral("Done"))));
    ASSERT_EQ(clock.pendingAlarmCount(), 1u);

    clock.advance(1s);
    manager->reset();

    expectInitial(*manager);
    EXPECT_EQ(clock.pendingAlarmCount(), 0u);
}

TEST_F(CommandModeManagerTests, ANewSessionDuringTheWaitIsNotClearedByTheOldReset) {
    const auto manager = makeManager([](const QString&) {});
    manager->startCommandMode();
    runTask(manager->processCommand(QStringLiteral("first"), answering(QStringLiteral("One"))));

    clock.advance(1s);
    source->current.selectedText = QStringLiteral("next");
    manager->startCommandMode();
    clock.advance(5s);
    EXPECT_TRUE(manager->isActive());
    EXPECT_EQ(manager->commandState(), CommandState::recording());
    EXPECT_EQ(manager->capturedSelection(), QStringLiteral("next"));

    // The new session's own result clears it on its own schedule.
    runTask(manager->processCommand(QStringLiteral("second"), answering(QStringLiteral("Two"))));
    clock.advance(2s - 1ns);
    EXPECT_EQ(manager->commandState(), CommandState::complete(QStringLiteral("Two")));
    clock.advance(1ns);
    expectInitial(*manager);
}

TEST_F(CommandModeManagerTests, AManagerDestroyedDuringTheTransformIsLeftAlone) {
    auto manager = makeManager();
    manager->startCommandMode();
    auto processing = manager->processCommand(QStringLiteral("formal"), transform.transform());
    manager.reset();
    transform.answer({QStringLiteral("Orphan")});

    EXPECT_EQ(runTask(std::move(processing)),
              CommandProcessingOutcome::failure(CommandModeManager::cancelledMessage));
    clock.advance(10s);
    EXPECT_TRUE(pastes.empty());
}

TEST_F(CommandModeManagerTests, CapturingTheSelectionNeedsTrust) {
    const LogCapture log(QStringLiteral("com.dantrel.CommandMode"));
    const auto manager = makeManager();
    source->current.selectedText = QStringLiteral("cafe\u0301 ok");
    EXPECT_EQ(manager->captureSelectedText(), QStringLiteral("cafe\u0301 ok"));
    source->current.accessibilityTrusted = false;
    EXPECT_EQ(manager->captureSelectedText(), std::nullopt);

    EXPECT_EQ(log.messages(),
              (QList<std::pair<QtMsgType, QString>>{
                  {QtInfoMsg, QStringLiteral("Captured selected text (7 characters)")},
                  {QtInfoMsg, QStringLiteral("No selected text found")}}));
    // Only a capture: no session began.
    expectInitial(*manager);
}

} // namespace
} // namespace velmora
