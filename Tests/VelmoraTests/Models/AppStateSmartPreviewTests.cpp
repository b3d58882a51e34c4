/*
 * Checks when a dictation gets a preview of its smart-mode rewrite and which answer ends up shown.
 * The fixture replaces the enhancer's AI call with one that records the mode and waits on a
 * promise, so a test decides when each rewrite finishes and can keep several running at once.
 * Requests queue in pending_ in the order they were made, and answer completes the oldest and lets
 * the state react. An empty queue after a request therefore means that no rewrite was asked for.
 */
#include "AppStateHarness.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace velmora {
namespace {

class AppStateSmartPreviewTest : public testing::Test {
protected:
    // Each rewrite waits until the test answers it.
    AppState& makeState() {
        // The override belongs to this state's enhancer, so a state made later needs it installed
        // again; calling this method a second time does so.
        AppState& state = harness_.makeState();
        state.enhancer().aiEnhancementOverride =
            [this](QString text, TranscriptionMode mode) -> QCoro::Task<QString> {
            modesAsked_.push_back(mode.name);
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            // The queue and the suspended coroutine share the promise, so it outlives whichever of
            // them lets go first.
            pending_.push_back({text, promise});
            const QFuture<QString> future = promise->future();
            // Suspends here until answer finishes the promise.
            co_return co_await future;
        };
        return state;
    }

    // Answers the oldest waiting rewrite.
    void answer(const std::function<QString(const QString&)>& rewrite) {
        ASSERT_FALSE(pending_.empty());
        // Copies the entry, because pop_front destroys the one in the queue while text and promise
        // are still needed.
        auto [text, promise] = pending_.front();
        pending_.pop_front();
        promise->addResult(rewrite(text));
        promise->finish();
        // Gives the resumed coroutine time to hand its result to the state before the caller
        // checks it.
        test::AppStateHarness::settle();
    }

    static QString tidy(const QString& text) { return QStringLiteral("Tidy: ") + text; }

    test::AppStateHarness harness_;
    std::deque<std::pair<QString, std::shared_ptr<QPromise<QString>>>> pending_;
    QStringList modesAsked_;
};

// Pins the limit at twenty visible characters: nineteen ask for nothing, twenty do.
TEST_F(AppStateSmartPreviewTest, ShortTextsGetNoPreviewCountingCharactersAsSeen) {
    AppState& state = makeState();
    // Nineteen characters, the accents written as combining marks.
    const QString nineteen = QStringLiteral("cafe\u0301 cafe\u0301 cafe\u0301 cafe\u0301");
    // Each of the four words has four letters and one combining mark, so with three spaces there
    // are 4 * 5 + 3 = 23 code units but 4 * 4 + 3 = 19 visible characters. Counting code units
    // would wrongly pass the limit.
    ASSERT_EQ(nineteen.size(), 23);
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(nineteen);
    EXPECT_TRUE(pending_.empty());

    const QString twenty = nineteen + QStringLiteral("!");
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(twenty);
    ASSERT_EQ(pending_.size(), 1U);
    EXPECT_EQ(modesAsked_, QStringList{BuiltInModes::smart().name});
    answer(tidy);
    EXPECT_EQ(state.smartModePreview(), tidy(twenty));
}

TEST_F(AppStateSmartPreviewTest, RewritingActiveModeGetsNoPreview) {
    // When the active mode is already the smart one, a preview of it is not requested.
    harness_.modes->setActiveMode(BuiltInModes::smart());
    AppState& state = makeState();
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(
        QStringLiteral("a dictation long enough to show"));
    EXPECT_TRUE(pending_.empty());
}

TEST_F(AppStateSmartPreviewTest, NewestDictationWinsAndUnchangedTextKeepsThePreview) {
    AppState& state = makeState();
    const QString first = QStringLiteral("the first dictation of the day");
    const QString second = QStringLiteral("the second dictation of the day");
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(first);
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(second);
    ASSERT_EQ(pending_.size(), 2U);
    answer(tidy); // The first, cancelled meanwhile.
    // The late answer to the first request must not appear, not even while the second is still
    // running.
    EXPECT_EQ(state.smartModePreview(), std::nullopt);
    answer(tidy);
    EXPECT_EQ(state.smartModePreview(), tidy(second));

    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(
        QStringLiteral("a third one that is already tidy"));
    // Returns the text as it came. A rewrite that changes nothing is no reason for a preview, so
    // the one from the second dictation stays.
    answer([](const QString& text) { return text; });
    EXPECT_EQ(state.smartModePreview(), tidy(second));
}

TEST_F(AppStateSmartPreviewTest, DismissalStopsEveryFuturePreviewAlsoAfterARestart) {
    AppState& state = makeState();
    const QString text = QStringLiteral("a dictation long enough to show");
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(text);
    answer(tidy);
    ASSERT_TRUE(state.smartModePreview());
    // Starts another rewrite and leaves it waiting, so that the dismissal has a running request to
    // cancel.
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(text);

    state.dismissSmartPreview();
    EXPECT_EQ(state.smartModePreview(), std::nullopt);
    answer(tidy); // The running one was cancelled.
    EXPECT_EQ(state.smartModePreview(), std::nullopt);
    EXPECT_TRUE(harness_.reopenedSettings()->boolean(
        QString(AppPreferencesKeys::smartModePreviewDismissed)));

    // Both earlier rewrites have been answered, so the queue is empty before this request and
    // anything in it afterwards would come from the restarted state.
    AppState& restarted = makeState();
    restarted.smartModePreviewOffer().generateSmartModePreviewIfNeeded(text);
    EXPECT_TRUE(pending_.empty());
}

TEST_F(AppStateSmartPreviewTest, WithoutProviderThePreviewIsTheLocalCleanup) {
    // Uses the harness directly, so the promise override is not installed and the enhancer takes
    // its own path without a provider.
    AppState& state = harness_.makeState();
    state.smartModePreviewOffer().generateSmartModePreviewIfNeeded(
        QStringLiteral("um so we ship it on friday"));
    test::AppStateHarness::settle();
    ASSERT_TRUE(state.smartModePreview());
    EXPECT_FALSE(state.smartModePreview()->startsWith(QStringLiteral("um")));
    EXPECT_EQ(state.lastEnhancementOutcome()->outcome, EnhancementOutcome::Case::localSuccess);
}

} // namespace
} // namespace velmora
