/*
 * Checks the life of a progress session: `ensureSession` opens a stream and sends 0.0, `report`
 * adds values, and `finishSession` sends 1.0 and ends it, while `failSession` ends it with an
 * error. Values are buffered, so a test can finish the session first and read afterwards on the
 * same thread. Other tests read from a second thread while the emitter is still sending.
 */
#include "Kestrune/Shared/ProgressEmitter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;

// Everything the stream yields up to its end; the error text, if it failed.
struct ReadOutcome {
    std::vector<double> values;
    std::optional<std::string> error;
};

ReadOutcome readAll(const Channel<double>& stream) {
    ReadOutcome outcome;
    try {
        // `next()` gives an empty optional at a normal end, which stops the loop. A value of 0.0
        // does not, since the condition tests the optional and not the number. A failed session
        // throws instead, and the values read before it stay in `outcome`.
        while (const std::optional<double> value = stream.next()) {
            outcome.values.push_back(*value);
        }
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    return outcome;
}

TEST(ProgressEmitterTests, SessionStartsAtZeroAndFinishesAtOne) {
    ProgressEmitter emitter;
    const Channel<double> stream = emitter.ensureSession();
    emitter.report(0.5);
    emitter.finishSession();

    const ReadOutcome outcome = readAll(stream);
    EXPECT_THAT(outcome.values, ElementsAre(0.0, 0.5, 1.0));
    EXPECT_FALSE(outcome.error);
}

TEST(ProgressEmitterTests, SecondEnsureReturnsTheSameStreamAndSendsNothing) {
    ProgressEmitter emitter;
    const Channel<double> first = emitter.ensureSession();
    const Channel<double> second = emitter.ensureSession();
    emitter.finishSession();

    // Equality of channels means the same stream here, so reading `first` alone shows all that was
    // sent: one 0.0, not two.
    EXPECT_TRUE(first == second);
    EXPECT_THAT(readAll(first).values, ElementsAre(0.0, 1.0));
}

TEST(ProgressEmitterTests, ReportsAreClampedToTheUnitRange) {
    struct Case {
        double reported;
        double sent;
    };
    // Values below 0 become 0 and values above 1 become 1, so 1.7 arrives as 1.0. NaN, which
    // compares false with every bound, must arrive as 0.0.
    const Case cases[] = {{-0.5, 0.0}, {1.7, 1.0}, {0.42, 0.42},
                          {0.0, 0.0},  {1.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const Case& c : cases) {
        ProgressEmitter emitter;
        const Channel<double> stream = emitter.ensureSession();
        emitter.report(c.reported);
        emitter.finishSession();
        EXPECT_THAT(readAll(stream).values, ElementsAre(0.0, c.sent, 1.0)) << c.reported;
    }
}

TEST(ProgressEmitterTests, OutsideASessionReportsAndFinishesDoNothing) {
    ProgressEmitter emitter;
    emitter.report(0.3);
    emitter.finishSession();
    const Channel<double> stream = emitter.ensureSession();
    emitter.finishSession();
    // The second finish and the late report must add nothing: the stream holds one 0.0 and one
    // 1.0.
    emitter.finishSession();
    emitter.report(0.9);

    EXPECT_THAT(readAll(stream).values, ElementsAre(0.0, 1.0));
}

TEST(ProgressEmitterTests, ConsumerThreadReadsValuesThenTheErrorAndNextSessionStartsAfresh) {
    ProgressEmitter emitter;
    const Channel<double> stream = emitter.ensureSession();
    ReadOutcome outcome;
    std::thread consumer([&] { outcome = readAll(stream); });
    emitter.report(0.25);
    emitter.report(0.75);
    emitter.failSession(std::make_exception_ptr(std::runtime_error("chunk failed")));
    // `outcome` is written by the consumer thread, so it may be read only after the join.
    consumer.join();

    // A failed session delivers all values sent before the error and no closing 1.0.
    EXPECT_THAT(outcome.values, ElementsAre(0.0, 0.25, 0.75));
    EXPECT_EQ(outcome.error, "chunk failed");

    const Channel<double> next = emitter.ensureSession();
    EXPECT_FALSE(next == stream);
    emitter.finishSession();
    EXPECT_THAT(readAll(next).values, ElementsAre(0.0, 1.0));
}

TEST(ProgressEmitterTests, ConsumerThreadSeesTheEndOfAFinishedSession) {
    ProgressEmitter emitter;
    const Channel<double> stream = emitter.ensureSession();
    ReadOutcome outcome;
    std::thread consumer([&] { outcome = readAll(stream); });
    for (int chunk = 1; chunk <= 4; ++chunk) {
        // Sends 0.2 to 0.8; the 1.0 at the end comes from `finishSession`, not from a report.
        emitter.report(chunk / 5.0);
    }
    emitter.finishSession();
    consumer.join();

    EXPECT_THAT(outcome.values, ElementsAre(0.0, 0.2, 0.4, 0.6, 0.8, 1.0));
    EXPECT_FALSE(outcome.error);
}

} // namespace
} // namespace kestrune
