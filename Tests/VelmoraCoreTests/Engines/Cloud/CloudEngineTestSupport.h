#pragma once

#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

namespace velmora::test {

using namespace std::chrono_literals;

// A task started at construction whose end a test can wait for while it
// moves the clock. Must stay where it was made.
template <typename T>
class RunningTask {
public:
    explicit RunningTask(QCoro::Task<T> task) : runner_(run(std::move(task))) {}
    RunningTask(const RunningTask&) = delete;
    RunningTask& operator=(const RunningTask&) = delete;

    bool finished() const { return finished_; }

    // Runs the event loop until the task has finished or condition holds;
    // returns whether it did within a few seconds.
    bool waitUntil(const std::function<bool()>& condition) {
        return dantrel::test::runEventLoopUntil([&] { return finished_ || condition(); });
    }
    bool waitForEnd() {
        return waitUntil([] { return false; });
    }

    // The task's result, or what it threw thrown again.
    T take() {
        if (!finished_) {
            throw std::logic_error("the task has not finished");
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return std::move(*result_);
    }

private:
    QCoro::Task<> run(QCoro::Task<T> task) {
        try {
            result_.emplace(co_await std::move(task));
        } catch (...) {
            failure_ = std::current_exception();
        }
        finished_ = true;
    }

    std::optional<T> result_;
    std::exception_ptr failure_;
    bool finished_ = false;
    QCoro::Task<> runner_;
};

// True when the clock's next alarm is a pause of at most longestPause (the
// transport's own timeouts lie much further out).
inline bool pauseIsDue(const dantrel::test::ManualClock& clock,
                       ContinuousClock::Duration longestPause = 10s) {
    const std::optional<ContinuousClock::Instant> next = clock.earliestPendingDeadline();
    return next && *next - clock.now() <= longestPause;
}

// True when the clock's next alarm falls exactly `pause` from now: a retry
// pause or poll interval just taken.
inline bool pauseTaken(const dantrel::test::ManualClock& clock, ContinuousClock::Duration pause) {
    const std::optional<ContinuousClock::Instant> next = clock.earliestPendingDeadline();
    return next && *next - clock.now() == pause;
}

// Runs the task to its end, moving the clock over every pause it takes
// (retry pauses, poll intervals) as soon as it takes it, and counts them.
template <typename T>
T runThroughPauses(QCoro::Task<T> task, dantrel::test::ManualClock& clock, int* pauses = nullptr) {
    RunningTask<T> running(std::move(task));
    int taken = 0;
    while (!running.finished()) {
        if (!running.waitUntil([&] { return pauseIsDue(clock); })) {
            throw std::runtime_error("the task neither ended nor paused");
        }
        if (!running.finished()) {
            clock.advance(*clock.earliestPendingDeadline() - clock.now());
            ++taken;
        }
    }
    if (pauses) {
        *pauses = taken;
    }
    return running.take();
}

// What a call throws, caught as Error; none when it throws nothing or
// something else (which fails the test).
template <typename Error, typename Call>
std::optional<Error> failureOf(Call call) {
    try {
        call();
    } catch (const Error& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected error: " << other.what();
    }
    return std::nullopt;
}

// Audio files for the engines, in a temporary folder of their own.
class AudioFiles {
public:
    // A 440 Hz tone of the given length, 16 kHz mono 16-bit.
    std::filesystem::path tone(double seconds, const QString& name = QStringLiteral("tone.wav")) {
        dantrel::test::WavAudio audio;
        const auto frames = static_cast<std::size_t>(std::llround(seconds * audio.sampleRate));
        audio.samples.resize(frames);
        for (std::size_t index = 0; index < frames; ++index) {
            audio.samples[index] =
                0.25F * static_cast<float>(std::sin(2.0 * M_PI * 440.0 *
                                                    static_cast<double>(index) / audio.sampleRate));
        }
        const std::filesystem::path path = pathFor(name);
        dantrel::test::writeWavFile(path, audio);
        return path;
    }

    // A WAV file of exactly byteCount bytes: 16-bit mono frames after the
    // 44-byte header, and one byte more after them when the count is odd.
    std::filesystem::path ofSize(qint64 byteCount, const QString& name) {
        constexpr qint64 headerBytes = 44;
        dantrel::test::WavAudio audio;
        audio.samples.assign(static_cast<std::size_t>((byteCount - headerBytes) / 2), 0.1F);
        const std::filesystem::path path = pathFor(name);
        dantrel::test::writeWavFile(path, audio);
        if ((byteCount - headerBytes) % 2 != 0) {
            QFile file(QString::fromStdString(path.string()));
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write("\0", 1);
        }
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(byteCount));
        return path;
    }

    // A file holding these bytes.
    std::filesystem::path withBytes(const QByteArray& bytes, const QString& name) {
        const std::filesystem::path path = pathFor(name);
        QFile file(QString::fromStdString(path.string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    std::filesystem::path pathFor(const QString& name) const {
        return std::filesystem::path(folder_.filePath(name).toStdString());
    }

    static QByteArray contents(const std::filesystem::path& path) {
        QFile file(QString::fromStdString(path.string()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

private:
    QTemporaryDir folder_;
};

} // namespace velmora::test
