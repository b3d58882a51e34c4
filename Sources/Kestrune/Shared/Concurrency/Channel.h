#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrune {

// An unbounded, thread-safe stream of values from producers to a consumer.
// A Channel is a handle: copies share one stream, so a producer keeps one
// copy and hands another to whoever reads. The producer ends the stream with
// finish() or fail(error); the consumer may close() it early. Sending never
// blocks and never drops a value while the stream is open.
//
// The reader's next() returns each buffered value in order, then the end
// (nothing) once the stream is finished or closed, or rethrows the stored
// error once the values sent before the failure have been read.
template <typename T>
class Channel {
public:
    Channel() : state_(std::make_shared<State>()) {}

    // Appends `value` for the reader; false (and nothing appended) once the
    // stream has ended.
    bool send(T value) const {
        {
            const std::lock_guard lock(state_->mutex);
            if (state_->ended) {
                return false;
            }
            state_->values.push_back(std::move(value));
        }
        state_->changed.notify_all();
        return true;
    }

    // Ends the stream normally; the reader still gets what is buffered.
    void finish() const { end(nullptr); }

    // Ends the stream with `error`, which the reader gets after the values
    // already buffered. Does nothing when the stream has already ended.
    void fail(std::exception_ptr error) const { end(std::move(error)); }

    // Ends the stream from the reader's side: what is buffered is dropped,
    // later sends are refused, and next() returns the end.
    void close() const {
        {
            const std::lock_guard lock(state_->mutex);
            state_->ended = true;
            state_->error = nullptr;
            state_->values.clear();
        }
        state_->changed.notify_all();
    }

    // Waits for the next value. Nothing means the stream has ended and every
    // value has been read; a stream that failed throws its error instead
    // (every time it is asked again).
    std::optional<T> next() const {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return !state_->values.empty() || state_->ended; });
        if (!state_->values.empty()) {
            T value = std::move(state_->values.front());
            state_->values.pop_front();
            return value;
        }
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        return std::nullopt;
    }

    // True once the stream has been finished, failed or closed (values may
    // still be waiting to be read).
    bool hasEnded() const {
        const std::lock_guard lock(state_->mutex);
        return state_->ended;
    }

    friend bool operator==(const Channel& lhs, const Channel& rhs) {
        return lhs.state_ == rhs.state_;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<T> values;
        bool ended = false;
        std::exception_ptr error;
    };

    void end(std::exception_ptr error) const {
        {
            const std::lock_guard lock(state_->mutex);
            if (state_->ended) {
                return;
            }
            state_->ended = true;
            state_->error = std::move(error);
        }
        state_->changed.notify_all();
    }

    std::shared_ptr<State> state_;
};

} // namespace kestrune
